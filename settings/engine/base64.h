// Base64 encoding for HTTP Basic authorization of the camera requests.
//
// Each object that talks to a camera owns one scratch buffer (TTamponBase64); an encoding
// result is the zero-terminated text in that buffer and stays valid until the next encoding
// into it. Two threads must never encode into the same buffer at the same time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

inline constexpr std::size_t kTailleTamponBase64 = 4096;
// The only mode in use: the standard alphabet (RFC 4648, section 4) with "=" padding.
inline constexpr int kModeBase64Standard = 1;

// Clears the buffer (kTailleTamponBase64 bytes), encodes the zero-terminated text as bytes
// and returns the buffer. The result is empty when (4 * length) / 3 + 4 exceeds 4095 (from
// 3,069 input bytes), when the text is null, or for a mode other than kModeBase64Standard.
const char* EncodeBase64(char* tampon, int mode, const char* texte);

// A scratch buffer of its own, allocated on construction.
class TTamponBase64 {
 public:
  TTamponBase64() : tampon_(new char[kTailleTamponBase64]()) {}
  TTamponBase64(const TTamponBase64&) = delete;
  TTamponBase64& operator=(const TTamponBase64&) = delete;

  const char* EncodeBase64(int mode, const char* texte) {
    return ::EncodeBase64(tampon_.get(), mode, texte);
  }
  const char* Texte() const { return tampon_.get(); }

 private:
  std::unique_ptr<char[]> tampon_;
};

// Credential text of Basic authorization: "%.20s:%.20s" of the login and the password.
std::string IdentifiantsBasic(const std::string& login, const std::string& motDePasse);
// Header line text (no line end): "Authorization: Basic " and the encoded credentials cut to
// 100 characters ("%.100s").
std::string EnteteAutorisationBasic(const char* identifiantsEncodes);
// The header line for a login and a password, encoded in the given buffer.
std::string EnteteAutorisationBasic(TTamponBase64& tampon, const std::string& login,
                                    const std::string& motDePasse);
