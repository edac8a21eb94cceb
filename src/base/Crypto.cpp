/*
 * Resolves the libcrypto functions by name at run time and hands them out as one table of
 * pointers. Every use goes through calls(), which loads the library on first use and throws if
 * that failed; sha256() is a thin wrapper over it.
 */
#include "base/Crypto.h"

#include <optional>

#include "base/Failure.h"
#include "base/RuntimeLibrary.h"

namespace Crypto {

const Calls& calls() {
    // The static is initialised once, even with several threads, and an empty result is kept too,
    // so later calls throw without trying again. The chain stops at the first name that cannot be
    // bound, so a new member of Calls needs its own bind here.
    static const std::optional<Calls> loaded = RuntimeLibrary::load<Calls>("libcrypto.so.3", [](void* library, Calls& c) {
        using RuntimeLibrary::bind;
        return bind(library, c.sha256, "SHA256") && bind(library, c.bioNewMemBuf, "BIO_new_mem_buf") &&
               bind(library, c.bioFree, "BIO_free") && bind(library, c.readPrivateKey, "PEM_read_bio_PrivateKey") &&
               bind(library, c.keyFree, "EVP_PKEY_free") && bind(library, c.keyBaseId, "EVP_PKEY_get_base_id") &&
               bind(library, c.keyGroupName, "EVP_PKEY_get_group_name") &&
               bind(library, c.clearError, "ERR_clear_error") && bind(library, c.digestNew, "EVP_MD_CTX_new") &&
               bind(library, c.digestFree, "EVP_MD_CTX_free") && bind(library, c.sha256Digest, "EVP_sha256") &&
               bind(library, c.digestSignInit, "EVP_DigestSignInit") && bind(library, c.digestSign, "EVP_DigestSign") &&
               bind(library, c.readSignature, "d2i_ECDSA_SIG") && bind(library, c.signatureFree, "ECDSA_SIG_free") &&
               bind(library, c.signatureR, "ECDSA_SIG_get0_r") && bind(library, c.signatureS, "ECDSA_SIG_get0_s") &&
               bind(library, c.bigNumberBytes, "BN_bn2binpad");
    });
    if (!loaded) throw Engine::Failure("OSError: the cryptography library could not be loaded");
    return *loaded;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(std::string_view bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    // Fills the array with the 32 raw digest bytes, not hexadecimal text.
    calls().sha256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

}  // namespace Crypto
