// Everything the server reads from a request before any database work: the access token,
// the JSON body (as the endpoints and the request log read it), e-mail and password text.

#include "backend/access_tokens.h"
#include "backend/api_answers.h"
#include "backend/auth_endpoints.h"
#include "backend/crypto.h"
#include "backend/request_log.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvik::backend;
    const std::string input(reinterpret_cast<const char *>(data), size);

    static const AccessTokens tokens(std::string(32, 's'), "fuzz", 3600);
    std::string failure;
    (void)tokens.verify(input, 1760000000, failure);

    std::string bytes;
    (void)crypto::base64UrlDecode(input, bytes);
    (void)crypto::fromHex(input, bytes);

    (void)RequestLog::loggableBody(input);

    httplib::Request request;
    request.body = input;
    try {
        (void)jsonObjectBody(request);
    } catch (const AuthError &) {
    }

    std::string email = input;
    (void)AuthEndpoints::normalizeEmail(email);
    (void)AuthEndpoints::weakPasswordReasons(input);
    return 0;
}
