// RETR of a 64 MB file over loopback with the FTP client and with libcurl's easy interface in the
// same process, in interleaved pairs, active and passive, from a server that sends with sendfile.
#include "bench/NetBenchSupport.h"
#include "net/FtpCli.h"

using namespace nettest;

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const size_t Size = 64u << 20;
    TSendfileServer Server("ftp", Size);
    if (!Server.Server->Ready()) {
        std::printf("FTP RETR 64 MB: the sendfile server did not start\n");
        return 1;
    }
    const std::string Url = "ftp://bench:bench@127.0.0.1:" + std::to_string(Server.Port) + "/big.bin";
    int Failures = 0;
    const int Pairs = 15;
    for (bool Passive : {false, true}) {
        int64_t Ours = 0, Theirs = 0;
        bool Ok = true;
        const TPairedRatio R = PairedRuns(
            [&] {
                TFtpClient Cli;
                TNullStream Sink;
                Cli.HostName = "127.0.0.1";
                Cli.Port = std::to_string(Server.Port);
                Cli.UserName = "bench";
                Cli.PassWord = "bench";
                Cli.HostFileName = "big.bin";
                Cli.SetLocalStream(&Sink);
                if (Passive) // passive mode is switched on through the connection type
                    Cli.SetConnectionType(ftpProxy), Cli.SetConnectionType(ftpDirect);
                Ok = Cli.Receive() && Ok;
                Ours = Sink.FSize;
            },
            [&] {
                Theirs = CurlFetch(Url, [&](CURL *C) {
                    curl_easy_setopt(C, CURLOPT_FTP_USE_EPSV, 0L);
                    curl_easy_setopt(C, CURLOPT_FTP_USE_EPRT, 0L);
                    if (!Passive)
                        curl_easy_setopt(C, CURLOPT_FTPPORT, "127.0.0.1");
                });
            },
            Pairs);
        PrintPairedRatio(Passive ? "FTP RETR 64 MB passive" : "FTP RETR 64 MB active", R, Pairs);
        if (!Ok || Ours != static_cast<int64_t>(Size) || Theirs != static_cast<int64_t>(Size)) {
            std::printf("  failed or wrong sizes: ours %lld, libcurl %lld\n", static_cast<long long>(Ours),
                        static_cast<long long>(Theirs));
            ++Failures;
        }
    }
    curl_global_cleanup();
    return Failures == 0 ? 0 : 1;
}
