/*
 * Keeps the server's secrets on disk: a token secret and a TLS key with its self-signed
 * certificate, each made when missing. The constructor creates the folder and closes it to other
 * users, so the methods that write into it can rely on it being there. Every write goes through
 * writePrivateFile, and the token secret is read back through readPrivateFile, which checks owner
 * and mode first. Nothing is cached in the object: each call looks at the files again, and
 * failures surface as exceptions.
 */
#include "backend/state_folder.h"

#include "backend/crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace korvik::backend {

namespace {

namespace fs = std::filesystem;

constexpr int kCertificateDays = 825;

// An existing folder is accepted, and its mode is set back to 0700 on each call. Only the last
// folder of the path gets that mode; parents created on the way keep the default one.
void makePrivateFolder(const fs::path &path)
{
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

// Written under a temporary name with mode 0600 from the start, then renamed, so that a
// crash never leaves a half-written secret and no other user ever sees it.
void writePrivateFile(const fs::path &path, const std::string &content)
{
    const fs::path temporary = path.string() + ".new";
    // O_TRUNC clears a temporary file left behind by an earlier crash, so its old bytes cannot end
    // up in the new content.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string() + ": " + std::strerror(errno));
    // The fsync comes before the rename, so that the final name does not point to content that has
    // not reached the disk.
    const bool written = ::write(fd, content.data(), content.size()) == ssize_t(content.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readPrivateFile(const fs::path &path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot read " + path.string());
    // The mask 077 covers all group and other bits: mode 0640 leaves 040 and is refused, while
    // 0600 leaves 0 and passes.
    if ((info.st_mode & 077) != 0 || info.st_uid != ::geteuid())
        throw std::runtime_error(path.string() +
                                 " must belong to the server's user and be closed to others (mode 0600)");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PkeyFree
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct X509Free
{
    void operator()(X509 *p) const { X509_free(p); }
};
struct BioFree
{
    void operator()(BIO *p) const { BIO_free(p); }
};

// Runs the given PEM writer on a memory buffer; the writer must return 1 for success. The data
// pointer belongs to the BIO, so the text is copied into the returned string before the BIO is
// freed.
std::string pemOf(const std::function<int(BIO *)> &writePem)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || writePem(bio.get()) != 1)
        throw std::runtime_error("cannot encode the certificate");
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(length));
}

void addExtension(X509 *certificate, int nid, const std::string &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself. Values such as
    // "hash" are worked out from this context.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        X509_EXTENSION_free(extension);
        throw std::runtime_error("cannot add a certificate extension");
    }
    // X509_add_ext stores a copy, so the extension is freed here on success just as it is on
    // failure.
    X509_EXTENSION_free(extension);
}

bool isIpAddress(const std::string &host)
{
    // Sixteen bytes hold the longer IPv6 form; only the success of the parse matters, not the
    // bytes.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

StateFolder::StateFolder(fs::path path) : m_path(std::move(path))
{
    makePrivateFolder(m_path);
}

std::string StateFolder::accessTokenSecret() const
{
    const fs::path file = m_path / "jwt-secret";
    if (!fs::exists(file))
        writePrivateFile(file, crypto::toHex(crypto::randomBytes(32)) + "\n");
    // A secret just written is read back as well, so new and old files pass the same checks.
    std::string text = readPrivateFile(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string secret;
    // The 32 random bytes are stored as 64 hex digits and a newline, which the loop above strips.
    // A longer secret is accepted, a shorter one is refused.
    if (!crypto::fromHex(text, secret) || secret.size() < 32)
        throw std::runtime_error(file.string() + " does not hold a secret of 32 bytes in hex");
    return secret;
}

fs::path StateFolder::certificatePath() const
{
    return m_path / "tls" / "cert.pem";
}

fs::path StateFolder::keyPath() const
{
    return m_path / "tls" / "key.pem";
}

void StateFolder::ensureCertificate(const std::vector<std::string> &extraHosts) const
{
    // Both files must exist to be kept; if either is missing, both are made anew, since a key and
    // a certificate from different runs would not match. While both exist, extraHosts has no
    // effect.
    if (fs::exists(certificatePath()) && fs::exists(keyPath()))
        return;
    makePrivateFolder(m_path / "tls");

    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    if (!key || !certificate)
        throw std::runtime_error("cannot make the loopback key");
    // Version numbers count from zero, so 2 means X.509 v3, which the extensions below need.
    X509_set_version(certificate.get(), 2);
    const std::string serial = crypto::randomBytes(16);
    BIGNUM *serialNumber = BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.data()), 16, nullptr);
    BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(certificate.get()));
    BN_free(serialNumber);
    // Starting a minute in the past lets a client whose clock runs slightly behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(kCertificateDays) * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Korvik local backend"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);

    std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    // The three loopback names are already in the list, so they are skipped here. A host
    // "box.test" adds ",DNS:box.test", while a numeric address gets the IP prefix, because clients
    // match the two kinds separately.
    for (const std::string &host : extraHosts)
        if (host != "localhost" && host != "127.0.0.1" && host != "::1" && !host.empty())
            names += (isIpAddress(host) ? ",IP:" : ",DNS:") + host;
    addExtension(certificate.get(), NID_subject_alt_name, names);
    // Its own trust anchor: clients trust exactly this file.
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    // The hash is taken from the certificate's public key, so X509_set_pubkey has to come first.
    addExtension(certificate.get(), NID_subject_key_identifier, "hash");
    // The signature covers all fields and extensions, so anything set after this line would
    // invalidate it.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the loopback certificate");

    const std::string keyPem = pemOf(
        [&key](BIO *bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    const std::string certificatePem =
        pemOf([&certificate](BIO *bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    // The key goes first: a crash between the two writes leaves no new certificate without its
    // key.
    writePrivateFile(keyPath(), keyPem);
    writePrivateFile(certificatePath(), certificatePem);
    // The certificate is public: clients are given it to trust.
    fs::permissions(certificatePath(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
}

} // namespace korvik::backend
