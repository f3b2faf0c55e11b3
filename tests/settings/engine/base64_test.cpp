#include "settings/engine/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64Test, KnownVectors) {
  struct Cas {
    const char* entree;
    const char* attendu;
  };
  const Cas cas[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      // Bytes above 127 are plain bytes: code page 1252 accents, and the two characters of
      // the alphabet's end ("+" and "/"), which the URL-safe alphabet would change.
      {"\xE9", "6Q=="},
      {"\xFB\xFF", "+/8="},
      {"\xFF\xFF\xFF", "////"},
  };
  TTamponBase64 tampon;
  for (const Cas& c : cas) {
    EXPECT_STREQ(tampon.EncodeBase64(kModeBase64Standard, c.entree), c.attendu) << c.entree;
  }
}

TEST(Base64Test, OutputLengthAndPaddingFollowTheInputLength) {
  TTamponBase64 tampon;
  for (std::size_t k = 0; k < 5; ++k) {
    for (std::size_t reste = 0; reste < 3; ++reste) {
      const std::string entree(3 * k + reste, 'a');
      const std::string sortie = tampon.EncodeBase64(kModeBase64Standard, entree.c_str());
      const std::size_t pads = reste == 0 ? 0 : 3 - reste;
      EXPECT_EQ(sortie.size(), 4 * k + (reste == 0 ? 0 : 4)) << entree.size();
      EXPECT_EQ(sortie.find('='), pads == 0 ? std::string::npos : sortie.size() - pads);
      EXPECT_EQ(sortie.find('\n'), std::string::npos);
    }
  }
}

TEST(Base64Test, TooLongInputGivesEmptyTextAndBufferIsClearedEachTime) {
  char tampon[kTailleTamponBase64];
  const std::string limite(3068, 'x');
  const std::string tropLong(3069, 'x');
  EXPECT_EQ(std::string(EncodeBase64(tampon, kModeBase64Standard, limite.c_str())).size(), 4092u);
  EXPECT_STREQ(EncodeBase64(tampon, kModeBase64Standard, tropLong.c_str()), "");
  // Nothing of the earlier long result survives behind a short one.
  EncodeBase64(tampon, kModeBase64Standard, limite.c_str());
  EXPECT_STREQ(EncodeBase64(tampon, kModeBase64Standard, "foo"), "Zm9v");
  for (std::size_t i = 4; i < kTailleTamponBase64; ++i) ASSERT_EQ(tampon[i], '\0') << i;
  // Only the standard mode exists; nothing else, and no text, encodes.
  EXPECT_STREQ(EncodeBase64(tampon, 0, "foo"), "");
  EXPECT_STREQ(EncodeBase64(tampon, kModeBase64Standard, nullptr), "");
}

TEST(Base64Test, BasicAuthorizationHeader) {
  TTamponBase64 tampon;
  EXPECT_EQ(IdentifiantsBasic("root", "pass"), "root:pass");
  EXPECT_EQ(EnteteAutorisationBasic(tampon, "root", "pass"), "Authorization: Basic cm9vdDpwYXNz");
  // Empty credentials: the single ":" with two pad characters.
  EXPECT_EQ(EnteteAutorisationBasic(tampon, "", ""), "Authorization: Basic Og==");
  // Login and password are each cut to 20 characters before encoding.
  const std::string vingt(20, 'a');
  EXPECT_EQ(IdentifiantsBasic(vingt + "bbb", vingt + "ccc"), vingt + ":" + vingt);
  const std::string attendu = std::string("Authorization: Basic ") +
                              TTamponBase64().EncodeBase64(1, (vingt + ":" + vingt).c_str());
  EXPECT_EQ(EnteteAutorisationBasic(tampon, vingt + "bbb", vingt + "ccc"), attendu);
  EXPECT_EQ(attendu.size(), 21u + 56u);
  // The header pattern keeps at most 100 encoded characters.
  const std::string long_(150, 'Q');
  EXPECT_EQ(EnteteAutorisationBasic(long_.c_str()),
            "Authorization: Basic " + std::string(100, 'Q'));
  // The accented login is encoded byte for byte.
  EXPECT_EQ(EnteteAutorisationBasic(tampon, "\xE9", ""), "Authorization: Basic 6To=");
}

}  // namespace
