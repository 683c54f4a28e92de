// RETR of a 64 MB file from a local pyftpdlib with the FTP client, side by side with
// curl ftp:// fetching the same file from the same server in the same run.
#include "bench/BenchSupport.h"
#include "bench/NetBenchSupport.h"
#include "net/FtpCli.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

using nettest::TNullStream;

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
    const int Port = nettest::UnusedPort();
    nettest::ServerProcess Server(QStringLiteral("/usr/bin/python3"),
                                  QStringList{"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(Port), "-d",
                                              Dir.path(), "-u", "bench", "-P", "bench"},
                                  Port);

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
    return 0;
}
