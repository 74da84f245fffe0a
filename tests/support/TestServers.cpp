/*
 * Starts short-lived servers on the loopback address and makes the certificates they can present.
 * A server is a child process: either the embedded Python script, which reports its port through a
 * pipe, or openssl s_server on a port chosen beforehand by FreePort. Both ways of starting return
 * true only once WaitForPort has connected, and a child that does not get that far is killed and
 * reaped by Stop. MakeCertificates drives the openssl tool through RunCommand and has to succeed
 * before its files are handed to a server.
 */
#include "tests/support/TestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace services_test
{
namespace
{
// With a certificate and key as arguments the script serves TLS, otherwise plain HTTP. It binds
// port 0, then prints the port it was given and flushes, because StartPython blocks until that
// line arrives. GET, HEAD, POST and PUT share one route function that switches on the first path
// segment: /chain/2 redirects to /chain/1, then to /chain/0, which answers 200. Marks, reports and
// served files live in the script's own folder, the one passed to StartPython, so a test exchanges
// files with the server there.
const char* const kHandler = R"PY(
import base64, http.server, json, os, socketserver, ssl, sys, time, urllib.parse

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        # 204 and 304 replies carry no body: bytes sent anyway would be read
        # as the start of the next reply on a kept-alive connection.
        data = b"" if code in (204, 304) else body.encode()
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def read_body(self):
        self.chunks = []
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data, "chunked"
                data += self.rfile.read(size)
                self.chunks.append(str(size))
                self.rfile.readline()
        n = self.headers.get("Content-Length")
        return (self.rfile.read(int(n)) if n else b""), ("length " + n if n else "none")

    def route(self):
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        if parts[0] == "status":
            self.reply(int(parts[1]), "status " + parts[1], [("X-Test", "a"), ("X-Test", "b")])
        elif parts[0] == "redirect":
            self.reply(int(parts[1]), "moved", [("Location", q.get("to", "/"))])
        elif parts[0] == "chain":
            left = int(parts[1])
            if left > 0:
                self.reply(302, "moved", [("Location", "/chain/%d" % (left - 1))])
            else:
                self.reply(200, "end of chain")
        elif parts[0] == "slow":
            time.sleep(float(q.get("delay", "3")))
            self.reply(200, "slow")
        elif parts[0] == "hold":
            # Marks its arrival beside this script and answers only once the
            # client writes the release mark there (or after 20 s), so a test
            # knows the request is in flight and when the reply can come.
            here = os.path.dirname(os.path.abspath(sys.argv[0]))
            name = os.path.basename(q.get("name", "hold"))
            open(os.path.join(here, name + ".arrived"), "w").close()
            deadline = time.time() + 20
            while not os.path.exists(os.path.join(here, name + ".release")) and time.time() < deadline:
                time.sleep(0.01)
            self.reply(200, "held")
        elif parts[0] == "echo":
            data, how = self.read_body()
            self.send_response(200)
            self.send_header("X-Body-Framing", how)
            self.send_header("X-Method", self.command)
            self.send_header("X-Chunks", ",".join(self.chunks))
            self.send_header("X-Got-Version", self.headers.get("X-Zeruz-Version", "none"))
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif parts[0] == "api" and url.path.endswith("/reports"):
            # Crash reports: each one recorded beside this script, one JSON line.
            data, how = self.read_body()
            entry = {"method": self.command, "path": url.path, "content_type": self.headers.get("Content-Type", ""),
                     "body": data.decode("utf-8", "replace")}
            with open(os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "reports.log"), "a") as log:
                log.write(json.dumps(entry) + "\n")
            self.reply(201, "")
        elif parts[0] == "file":
            # A file beside this script, whole; with "after" and "pause" its
            # first bytes go at once and the rest that many seconds later.
            try:
                with open(os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), os.path.basename(parts[1])), "rb") as f:
                    data = f.read()
            except OSError:
                self.reply(404, "no such file")
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                after = min(int(q.get("after", len(data))), len(data))
                self.wfile.write(data[:after])
                self.wfile.flush()
                time.sleep(float(q.get("pause", "0")))
                self.wfile.write(data[after:])
        elif parts[0] == "hostile":
            self.hostile(parts[1])
        elif parts[0] == "auth":
            want = "Basic " + base64.b64encode(b"user:secret").decode()
            got = self.headers.get("Authorization")
            if got == want:
                self.reply(200, "welcome")
            else:
                self.reply(401, "no" if got is None else "wrong", [("WWW-Authenticate", 'Basic realm="test"')])
        else:
            self.reply(404, "unknown")

    # Replies that break the rules, written raw; the connection ends after.
    def hostile(self, kind):
        self.close_connection = True
        out = self.wfile
        if kind == "hugeheader":
            out.write(b"HTTP/1.1 200 OK\r\nX-Huge: " + b"h" * (1 << 20) + b"\r\nContent-Length: 2\r\n\r\nok")
        elif kind == "manyheaders":
            out.write(b"HTTP/1.1 200 OK\r\n" + b"".join(b"X-H%d: %d\r\n" % (i, i) for i in range(5000)) + b"Content-Length: 2\r\n\r\nok")
        elif kind == "shortbody":
            out.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789")
        elif kind == "hugelength":
            out.write(b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n0123456789")
        elif kind == "negativelength":
            out.write(b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n0123456789")
        elif kind == "truncatedchunks":
            out.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n0123456789\r\nffff\r\npartial")
        elif kind == "badchunk":
            out.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n0123456789\r\n0\r\n\r\n")
        out.flush()

    do_GET = route
    do_HEAD = route
    do_POST = route
    do_PUT = route

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # Bursts of a hundred requests (the crash reporter's cap) queue, not drop.
    request_queue_size = 128
    def handle_error(self, request, client_address):
        pass

server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 2:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Tells whether something accepts connections on this loopback port. The probe closes without
// sending anything, so a server sees one empty connection before the test's first request.
bool WaitForPort(int port)
{
    // 200 tries with 25 ms between them give a slow starter about 5 seconds; a refused loopback
    // connection fails at once and adds little.
    for (int i = 0; i < 200; ++i)
    {
        // A new socket for each try, because POSIX leaves the state of a socket unspecified after
        // a failed connect.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}
}

// Returns the wait status from std::system, not an exit code: 0 means success, but on Linux an
// exit code of 1 comes back as 256. Compare the result only with 0. Output is discarded, so the
// status is all a caller learns about a failure.
int RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

int FreePort()
{
    // Binding with the port left at 0 makes the system pick an unused one, which getsockname then
    // reads back. Closing the socket gives the port up again, so the number is a hint, not a
    // reservation.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    // Must hold the buffer's size before the call, which overwrites it with the size of the
    // address.
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is stored in network byte order: 8080 is the bytes 1F 90, which a little-endian
    // machine would read as 36895 without the conversion.
    return ntohs(addr.sin_port);
}

ServerProcess::~ServerProcess()
{
    Stop();
}

// May be called repeatedly. SIGKILL cannot be caught or ignored, so the wait that follows needs no
// time limit, and it keeps the child from staying behind as a zombie.
void ServerProcess::Stop()
{
    // This guard matters beyond skipping work: kill with a pid of -1 signals every process the
    // user may signal, and 0 signals the caller's own process group. A failed fork leaves -1 in
    // m_Pid.
    if (m_Pid <= 0)
        return;
    ::kill(m_Pid, SIGKILL);
    ::waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
}

// Stop an earlier server before starting another on the same object, since a start overwrites the
// stored pid. An empty cert means plain HTTP, and the key is then ignored.
bool ServerProcess::StartPython(const std::string& folder, const std::string& cert, const std::string& key)
{
    std::string script = folder + "/handler.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the child opens it.
    std::ofstream(script) << kHandler;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        if (cert.empty())
            ::execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
        else
            ::execlp("python3", "python3", script.c_str(), cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's copy of the write end is closed by now, so a child that dies early gives end of
    // file instead of a read that never returns. A failed fork ends the same way, with no port
    // read.
    m_Pid = pid;
    // Zero filling and the limit of one less than the size keep a terminator for atoi.
    char buffer[32] = {};
    size_t used = 0;
    while (used < sizeof(buffer) - 1)
    {
        ssize_t n = ::read(pipeFds[0], buffer + used, 1);
        // The newline is already in the buffer when the loop ends, but atoi stops at it: "40123\n"
        // gives 40123.
        if (n <= 0 || buffer[used] == '\n')
            break;
        ++used;
    }
    ::close(pipeFds[0]);
    m_Port = std::atoi(buffer);
    // No output, as when python3 cannot be run, parses as port 0 and fails here without waiting
    // for a connection.
    if (m_Port <= 0 || !WaitForPort(m_Port))
    {
        Stop();
        return false;
    }
    return true;
}

// The port is chosen here and handed to openssl, and another process may take it in between. Each
// of the five attempts therefore picks a new port, and failure is reported only after the last.
bool ServerProcess::StartOpenSSL(const std::string& cert, const std::string& key, const std::vector<std::string>& extra)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        int port = FreePort();
        pid_t pid = ::fork();
        if (pid == 0)
        {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string accept = "127.0.0.1:" + std::to_string(port);
            // The array holds bare pointers into accept, cert, key and extra, which all stay alive
            // until execvp replaces the process.
            std::vector<const char*> argv = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key", key.c_str()};
            for (const std::string& argument : extra)
                argv.push_back(argument.c_str());
            // execvp finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execvp("openssl", const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        // Stored before the wait, so that Stop can find and reap this child if the port never
        // answers.
        m_Pid = pid;
        m_Port = port;
        if (WaitForPort(port))
            return true;
        Stop();
    }
    return false;
}

// Writes a small certificate authority into the folder, then the leaf certificates with their
// keys, as PEM and DER. On failure, error holds the command that failed, and files from the
// earlier steps remain.
bool MakeCertificates(const std::string& folder, Certificates& out, std::string& error)
{
    out.folder = folder;
    out.caFile = folder + "/ca.pem";
    // The ca command needs this configuration to sign. copy_extensions carries the subjectAltName
    // from each request into its certificate; without it the leaves would have no host names to
    // match.
    std::ofstream(folder + "/ca.cnf") << "[ca]\ndefault_ca = test\n[test]\ndir = " << folder
                                      << "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
                                         "default_md = sha256\npolicy = any\nunique_subject = no\ncopy_extensions = copy\n"
                                         "[any]\ncommonName = supplied\n";
    // The ca command expects its database to exist, even with nothing in it.
    std::ofstream(folder + "/index.txt");
    std::ofstream(folder + "/serial") << "1000\n";
    // Quoted for the shell, so a folder name with spaces stays one argument.
    const std::string f = "'" + folder + "'";
    std::vector<std::string> commands = {
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + f + "/ca.key -out " + f + "/ca.pem -days 30 -subj /CN=ZeruzTestCA",
    };
    struct Leaf { const char* kind; const char* san; const char* start; const char* end; };
    const Leaf leaves[] = {
        {"good", "IP:127.0.0.1,DNS:localhost", "20200101000000Z", "20991231000000Z"},
        {"expired", "IP:127.0.0.1,DNS:localhost", "20200101000000Z", "20200201000000Z"},
        {"notyet", "IP:127.0.0.1,DNS:localhost", "20900101000000Z", "20991231000000Z"},
        {"wronghost", "DNS:wrong.example", "20200101000000Z", "20991231000000Z"},
    };
    for (const Leaf& l : leaves)
    {
        std::string k = f + "/" + l.kind;
        commands.push_back("openssl req -newkey rsa:2048 -nodes -keyout " + k + ".key -out " + k + ".csr -subj /CN=" + l.kind +
                           " -addext subjectAltName=" + l.san);
        // Signing goes through the ca command because it takes explicit start and end dates, which
        // the expired and future leaves need.
        commands.push_back("openssl ca -batch -config " + f + "/ca.cnf -cert " + f + "/ca.pem -keyfile " + f + "/ca.key -startdate " +
                           l.start + " -enddate " + l.end + " -notext -in " + k + ".csr -out " + k + ".pem");
    }
    // Signed by its own key and not by the test authority, with names and dates that are otherwise
    // good, so only the missing chain can make it fail.
    commands.push_back("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + f + "/selfsigned.key -out " + f +
                       "/selfsigned.pem -days 30 -subj /CN=selfsigned -addext subjectAltName=IP:127.0.0.1,DNS:localhost");
    // These conversions read the PEM files made above, so they have to come last.
    for (const char* kind : {"good", "expired", "notyet", "wronghost", "selfsigned"})
        commands.push_back("openssl x509 -in " + f + "/" + kind + ".pem -outform DER -out " + f + "/" + kind + ".der");
    // Order matters, as later commands use the files of earlier ones; the first failure ends the
    // run.
    for (const std::string& c : commands)
        if (RunCommand(c) != 0)
        {
            error = c;
            return false;
        }
    return true;
}
}
