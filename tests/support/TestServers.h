// Servers the HTTP tests start on 127.0.0.1 themselves: a Python handler
// (plain or TLS) and openssl s_server, and a test CA with certificates made
// by openssl at test time.
#pragma once
#include <string>
#include <vector>

namespace services_test
{
// A child process with a port; stopped (by its own pid) when destroyed.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    int Port() const { return m_Port; }
    bool Running() const { return m_Pid > 0; }
    void Stop();

    // The Python handler; with cert and key it speaks TLS.  Writes its script
    // into the folder.
    bool StartPython(const std::string& folder, const std::string& cert = "", const std::string& key = "");
    // openssl s_server -www on a free port with the given certificate;
    // extra arguments follow the fixed ones.
    bool StartOpenSSL(const std::string& cert, const std::string& key, const std::vector<std::string>& extra = {});

private:
    int m_Pid = -1;
    int m_Port = 0;
};

// The test CA and its leaf certificates, in one folder.
struct Certificates
{
    std::string folder;
    std::string caFile;
    // Each kind has <kind>.pem, <kind>.key and <kind>.der in the folder.
    std::string Pem(const std::string& kind) const { return folder + "/" + kind + ".pem"; }
    std::string Key(const std::string& kind) const { return folder + "/" + kind + ".key"; }
    std::string Der(const std::string& kind) const { return folder + "/" + kind + ".der"; }
};
// Kinds: "good", "expired", "notyet", "wronghost", "selfsigned"; all but
// "wronghost" name 127.0.0.1 and localhost.  False with
// the failing command in error.
bool MakeCertificates(const std::string& folder, Certificates& out, std::string& error);

int RunCommand(const std::string& command);
int FreePort();
}
