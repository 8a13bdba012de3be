// A real HTTP (or HTTPS) server on 127.0.0.1 for one test (tests/support/http_server.py), and
// the certificates an HTTPS test needs, made with openssl.
#pragma once

#include "support/RunProgram.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LocalHttpServer {
public:
    // arguments go to the server: "--tls CERT KEY", "--files DIR".
    explicit LocalHttpServer(const std::vector<std::string>& arguments = {})
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        const std::string script = std::string(QORVA_TEST_DATA_DIR) + "/../support/http_server.py";
        FPid = fork();
        if (FPid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> all = {"python3", script};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (auto& argument : all)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        Port = std::atoi(line.c_str());
    }
    ~LocalHttpServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:PORT" + path (or another scheme and host).
    std::string Url(const std::string& path, const std::string& scheme = "http",
                    const std::string& host = "127.0.0.1") const
    {
        return scheme + "://" + host + ":" + std::to_string(Port) + path;
    }

    int Port = 0;

private:
    pid_t FPid = -1;
};

// A certificate authority and a server certificate it signed for localhost and 127.0.0.1,
// one it signed for another host name, and a second authority nobody trusts; PEM files in folder.
struct TestCertificates {
    std::string CaFile, OtherCaFile, CertFile, KeyFile, WrongHostCertFile, WrongHostKeyFile;
};

inline TestCertificates MakeTestCertificates(const std::string& folder)
{
    const std::string q = ShellQuote(folder);
    const std::string script =
        "cd " + q + " && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Qorva Test CA' -keyout ca.key -out ca.pem && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Other CA' -keyout other.key -out other.pem && "
        "openssl req -newkey rsa:2048 -nodes -subj '/CN=localhost' -keyout server.key -out server.csr && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > san.ext && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext "
        "-out server.pem && "
        "openssl req -newkey rsa:2048 -nodes -subj '/CN=elsewhere.invalid' -keyout wrong.key -out wrong.csr && "
        "printf 'subjectAltName=DNS:elsewhere.invalid\\n' > wrong.ext && "
        "openssl x509 -req -in wrong.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile wrong.ext "
        "-out wrong.pem";
    std::system(("{ " + script + "; } >/dev/null 2>&1").c_str());
    return {folder + "/ca.pem",     folder + "/other.pem", folder + "/server.pem",
            folder + "/server.key", folder + "/wrong.pem", folder + "/wrong.key"};
}
