/*
 * Builds a masked prefix of a server password and looks for it in text. MaskedServerPassword keys
 * HMAC-SHA-256 with the secret over the domain message, writes the result as lower-case hex, XORs
 * each character with kPasswordMask and stops at kLookedForLength; HoldsMasked masks each text
 * byte as it compares.
 */
#include "server_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace meldora::testing_support {

std::vector<unsigned char> MaskedServerPassword(const std::string& secret, const std::string& domain) {
  const std::string message = "Meldora game server " + domain;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<unsigned char> masked;
  // Each digest byte gives two hex characters, so twenty characters take the first ten bytes.
  for (unsigned int i = 0; masked.size() < kLookedForLength; ++i) {
    masked.push_back(static_cast<unsigned char>(kHex[digest[i] >> 4] ^ kPasswordMask));
    masked.push_back(static_cast<unsigned char>(kHex[digest[i] & 0xF] ^ kPasswordMask));
  }
  OPENSSL_cleanse(digest, sizeof digest);
  return masked;
}

bool HoldsMasked(const std::string& text, const std::vector<unsigned char>& masked) {
  for (size_t i = 0; i + masked.size() <= text.size(); ++i) {
    size_t same = 0;
    while (same < masked.size() && (static_cast<unsigned char>(text[i + same]) ^ kPasswordMask) == masked[same]) ++same;
    if (same == masked.size()) return true;
  }
  return false;
}

}  // namespace meldora::testing_support
