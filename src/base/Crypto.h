#pragma once
// The calls the program makes into OpenSSL's libcrypto, loaded on the first
// of them: only screenshot fingerprints and App Store Connect tokens need
// it, so every other command starts without it.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <array>
#include <string_view>

namespace Crypto {

struct Calls {
    decltype(&SHA256) sha256 = nullptr;
    decltype(&BIO_new_mem_buf) bioNewMemBuf = nullptr;
    decltype(&BIO_free) bioFree = nullptr;
    decltype(&PEM_read_bio_PrivateKey) readPrivateKey = nullptr;
    decltype(&EVP_PKEY_free) keyFree = nullptr;
    decltype(&EVP_PKEY_get_base_id) keyBaseId = nullptr;
    decltype(&EVP_PKEY_get_group_name) keyGroupName = nullptr;
    decltype(&ERR_clear_error) clearError = nullptr;
    decltype(&EVP_MD_CTX_new) digestNew = nullptr;
    decltype(&EVP_MD_CTX_free) digestFree = nullptr;
    decltype(&EVP_sha256) sha256Digest = nullptr;
    decltype(&EVP_DigestSignInit) digestSignInit = nullptr;
    decltype(&EVP_DigestSign) digestSign = nullptr;
    decltype(&d2i_ECDSA_SIG) readSignature = nullptr;
    decltype(&ECDSA_SIG_free) signatureFree = nullptr;
    decltype(&ECDSA_SIG_get0_r) signatureR = nullptr;
    decltype(&ECDSA_SIG_get0_s) signatureS = nullptr;
    decltype(&BN_bn2binpad) bigNumberBytes = nullptr;
};

// libcrypto's calls; throws Engine::Failure when it cannot be loaded.
const Calls& calls();

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(std::string_view bytes);

}  // namespace Crypto
