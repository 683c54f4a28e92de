// RETR of a 64 MB file from a local pyftpdlib with the FTP client, side by side with
// curl ftp:// fetching the same file from the same server in the same run.
#include "bench/BenchSupport.h"
#include "net/FtpCli.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int FreePort()
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A);
    socklen_t Len = sizeof A;
    getsockname(Fd, reinterpret_cast<sockaddr *>(&A), &Len);
    ::close(Fd);
    return ntohs(A.sin_port);
}

bool Accepts(int Port)
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool Ok = ::connect(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0;
    ::close(Fd);
    return Ok;
}

class TNullStream : public TStream {
public:
    int64_t Read(void *, int64_t) override { return 0; }
    int64_t Write(const void *, int64_t Count) override
    {
        FSize += Count;
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
    int64_t FSize = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Dir;
    {
        std::ofstream Out(Dir.path().toStdString() + "/big.bin", std::ios::binary);
        const std::string Block(1 << 20, 'f');
        for (int I = 0; I < 64; ++I)
            Out << Block;
    }
    const int Port = FreePort();
    QProcess Server;
    Server.setStandardErrorFile(QProcess::nullDevice());
    Server.start("/usr/bin/python3", {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(Port), "-d",
                                      Dir.path(), "-u", "bench", "-P", "bench"});
    for (int I = 0; I < 500 && !Accepts(Port); ++I)
        ::usleep(20000);

    for (bool Passive : {false, true}) {
        int64_t Got = 0;
        bool Ok = false;
        const double Ours = bench::BestSeconds([&] {
            TFtpClient Cli;
            TNullStream Sink;
            Cli.HostName = "127.0.0.1";
            Cli.Port = std::to_string(Port);
            Cli.UserName = "bench";
            Cli.PassWord = "bench";
            Cli.HostFileName = "big.bin";
            Cli.SetLocalStream(&Sink);
            if (Passive)
                Cli.SetConnectionType(ftpProxy), Cli.SetConnectionType(ftpDirect);
            Ok = Cli.Receive();
            Got = Sink.FSize;
        });
        const std::string Url = "ftp://bench:bench@127.0.0.1:" + std::to_string(Port) + "/big.bin";
        std::vector<std::string> Curl = {"curl", "-s", "-o", "/dev/null"};
        if (!Passive)
            Curl.insert(Curl.end(), {"--ftp-port", "127.0.0.1"});
        Curl.push_back(Url);
        const double Ref = bench::BestSeconds([&] { bench::RunProgram(Curl); });
        std::printf("FTP RETR 64 MB %s (%lld bytes, %s): client %.1f ms, curl %.1f ms, ratio %.2f\n",
                    Passive ? "passive" : "active", static_cast<long long>(Got), Ok ? "ok" : "FAILED", Ours * 1000,
                    Ref * 1000, Ours / Ref);
    }
    Server.terminate();
    Server.waitForFinished(3000);
    return 0;
}
