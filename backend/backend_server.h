#pragma once

#include "backend/server_settings.h"

#include <memory>

namespace korvik::backend {

// The whole server: its state folder, schema, procedures and HTTPS endpoints.
class BackendServer
{
public:
    // Makes the secret and certificate when missing, applies the schema and reads the list of
    // remote procedures; throws with the reason when any of it fails.
    explicit BackendServer(ServerSettings settings);
    ~BackendServer();

    // Binds the listening socket and returns its port (the settings' one, or the free one
    // chosen for port 0).
    int bind();
    // Serves until stop(); false when the server could not run.
    bool run();
    void stop();

    std::string baseUrl() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace korvik::backend
