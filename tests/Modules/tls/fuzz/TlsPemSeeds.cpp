// Writes the seed inputs of the TLS reader fuzz target: a certificate and a
// key made by openssl at seed time, as PEM, DER and two-block PEM text.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"

namespace
{
// Returns the file's bytes unchanged, which the DER files need. A file that can't be opened gives
// an empty string, not an error.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The && chain makes one status stand for all three commands: the first to fail stops the
    // rest.
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout '" + dir + "/k.pem' -out '" + dir +
                             "/c.pem' -days 2 -subj /CN=seed 2>/dev/null && openssl x509 -in '" + dir + "/c.pem' -outform DER -out '" +
                             dir + "/c.der' && openssl pkey -in '" + dir + "/k.pem' -outform DER -out '" + dir + "/k.der'";
    if (std::system(make.c_str()) != 0)
        return 1;
    const std::string cert = Read(dir + "/c.pem");
    const std::string key = Read(dir + "/k.pem");
    const std::string certDer = Read(dir + "/c.der");
    const std::string keyDer = Read(dir + "/k.der");
    // Done after the reads above, as the strings now hold the contents; the folder is left without
    // the raw files.
    for (const char* name : {"/c.pem", "/k.pem", "/c.der", "/k.der"})
        std::remove((dir + name).c_str());
    fuzzseeds::SeedFolder seeds(dir);
    // The first argument follows the fuzz target's reader numbers, 0 to 3.
    seeds.Add(0, cert);
    seeds.Add(0, cert + cert);
    // Blank text is the one input from which reader 0 may append nothing and report no error.
    seeds.Add(0, " \n\t");
    // Proper markers around a body too short for a certificate, so the reader has to report an
    // error.
    seeds.Add(0, "-----BEGIN CERTIFICATE-----\nab\n-----END CERTIFICATE-----\n");
    seeds.Add(1, certDer);
    seeds.Add(2, key);
    seeds.Add(3, keyDer);
    return seeds.Ok() ? 0 : 1;
}
