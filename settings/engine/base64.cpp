/*
 * Builds the Authorization line of HTTP Basic from a login and a password. The two are cut and
 * joined, encoded into the caller's buffer, then copied into the returned string, so the line
 * stays valid after that buffer is reused.
 */
#include "settings/engine/base64.h"

#include <cstring>

#include "platform/text/format.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

const char* EncodeBase64(char* tampon, int mode, const char* texte) {
  std::memset(tampon, 0, kTailleTamponBase64);
  if (texte == nullptr || mode != kModeBase64Standard) return tampon;
  const std::size_t longueur = std::strlen(texte);
  // The added 4 covers the padded last group, and one byte is kept for the final zero: 3,068 bytes
  // give 4090 + 4 = 4094 and pass.
  if ((4 * longueur) / 3 + 4 > kTailleTamponBase64 - 1) return tampon;

  const auto* octets = reinterpret_cast<const unsigned char*>(texte);
  char* sortie = tampon;
  std::size_t i = 0;
  for (; i + 3 <= longueur; i += 3) {
    const unsigned groupe = (octets[i] << 16) | (octets[i + 1] << 8) | octets[i + 2];
    *sortie++ = kAlphabet[(groupe >> 18) & 0x3F];
    *sortie++ = kAlphabet[(groupe >> 12) & 0x3F];
    *sortie++ = kAlphabet[(groupe >> 6) & 0x3F];
    *sortie++ = kAlphabet[groupe & 0x3F];
  }
  // One or two bytes are left over and the missing ones count as zero bits: "A" alone gives
  // "QQ==".
  const std::size_t reste = longueur - i;
  if (reste > 0) {
    unsigned groupe = octets[i] << 16;
    if (reste == 2) groupe |= octets[i + 1] << 8;
    *sortie++ = kAlphabet[(groupe >> 18) & 0x3F];
    *sortie++ = kAlphabet[(groupe >> 12) & 0x3F];
    *sortie++ = reste == 2 ? kAlphabet[(groupe >> 6) & 0x3F] : '=';
    *sortie++ = '=';
  }
  *sortie = '\0';
  return tampon;
}

std::string IdentifiantsBasic(const std::string& login, const std::string& motDePasse) {
  // At most 41 characters come out, thus 56 once encoded, well under the header's cut at 100.
  return plat::text::Format("%.20s:%.20s", login.c_str(), motDePasse.c_str());
}

std::string EnteteAutorisationBasic(const char* identifiantsEncodes) {
  return plat::text::Format("Authorization: Basic %.100s",
                            identifiantsEncodes != nullptr ? identifiantsEncodes : "");
}

std::string EnteteAutorisationBasic(TTamponBase64& tampon, const std::string& login,
                                    const std::string& motDePasse) {
  return EnteteAutorisationBasic(
      tampon.EncodeBase64(kModeBase64Standard, IdentifiantsBasic(login, motDePasse).c_str()));
}
