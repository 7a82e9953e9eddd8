#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvik::backend {

// The server's own folder: the access-token secret ("jwt-secret") and, unless the settings
// name other files, the loopback certificate and key ("tls/cert.pem", "tls/key.pem"), all made
// at first start. The folder and the secret and key files are readable by the server's user
// only; a secret file that others could read is refused rather than used.
class StateFolder
{
public:
    explicit StateFolder(std::filesystem::path path);

    const std::filesystem::path &path() const { return m_path; }

    // The HS256 secret: 32 random bytes, made once and kept.
    std::string accessTokenSecret() const;

    // A self-signed certificate (P-256, SHA-256, subject alternative names localhost,
    // 127.0.0.1, ::1 and the extra host names) and its key, made when missing.
    void ensureCertificate(const std::vector<std::string> &extraHosts) const;
    std::filesystem::path certificatePath() const;
    std::filesystem::path keyPath() const;

private:
    std::filesystem::path m_path;
};

} // namespace korvik::backend
