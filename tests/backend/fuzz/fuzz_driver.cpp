// A stand-in for libFuzzer under GCC: feeds the target seeds and seeded random mutations of
// them, deterministically, so that the sanitizer builds run it as a test.

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    const long runs = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::vector<std::string> seeds = {
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIwZjhmYWQ1Yi1kOWNiLTQ2OWYtYTE2NS03MDg2NzcyODk1MGUifQ.c2ln",
        R"({"email":"ana@example.com","password":"Lozinka2024","data":{"first_name":"Ana","last_name":"Anić"}})",
        R"({"refresh_token":"abc","p_token":null,"p_ids":[1,2,3],"nested":{"a":[{"b":"eyJ.x.y"}]}})",
        "  Ana@Example.COM ",
        "",
        "[[[[[[[[[[[[[[[[[[[[",
        "\xff\xfe\x00\x01",
    };
    std::mt19937_64 random(20240101);
    for (const std::string &seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(seed.data()), seed.size());
    // Once each, not mutated (too large to copy thousands of times): bodies nested far past the
    // readers' limit, up to what the body cap lets through.
    for (const std::size_t depth : {std::size_t(100000), std::size_t(500000)}) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(deep.data()), deep.size());
        const std::string member = "{\"email\":\"a@example.com\",\"data\":" + std::string(depth, '{');
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(member.data()), member.size());
    }
    for (long run = 0; run < runs; ++run) {
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = input.empty() ? 0 : random() % input.size();
            switch (random() % 5) {
            case 0:
                if (!input.empty())
                    input[at] = char(random());
                break;
            case 1:
                input.insert(at, 1, char(random()));
                break;
            case 2:
                if (!input.empty())
                    input.erase(at, 1 + random() % 4);
                break;
            case 3: {
                // Built as a new string: GCC 12's -O3 sees a self-overlapping copy in an insert of
                // a part of the string into itself and refuses it under -Werror=restrict.
                const std::string copied = input.substr(0, random() % (input.size() + 1));
                input = input.substr(0, at) + copied + input.substr(at);
                break;
            }
            default:
                input.insert(at, 1, "{}[]\",:.=\\"[random() % 10]);
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
    }
    return 0;
}
