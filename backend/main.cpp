// korvik_backend: the account backend (sign-in and remote procedures on PostgreSQL) over HTTPS.

#include "backend/backend_server.h"

#include <csignal>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    using namespace korvik::backend;

    ServerSettings settings;
    try {
        settings = parseServerSettings(argc, argv);
    } catch (const std::invalid_argument &error) {
        std::cerr << error.what() << std::endl;
        return 2;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread,
    // the request threads included, is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        BackendServer server(std::move(settings));
        server.bind();
        std::thread stopper([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
        });
        std::cout << "korvik_backend: listening on " << server.baseUrl() << std::endl;
        const bool ran = server.run();
        kill(getpid(), SIGTERM); // releases the stopper when the server ended by itself
        stopper.join();
        return ran ? 0 : 1;
    } catch (const std::exception &error) {
        std::cerr << "korvik_backend: " << error.what() << std::endl;
        return 1;
    }
}
