// Scrambling: round trips, the output shape, damage detection, and fixed
// vectors that pin the format the score file and the server depend on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "scores/scramble.h"

using scores::Scramble;
using scores::Unscramble;

namespace {

std::string RandomBytes(std::mt19937& rng, int minLen, int maxLen) {
  std::uniform_int_distribution<int> len(minLen, maxLen), byte(0, 255);
  std::string s(static_cast<size_t>(len(rng)), '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

TEST(Scramble, RoundTripsRandomTextsAndKeys) {
  std::mt19937 rng(269);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomBytes(rng, 1, 200);
    // Every fourth key is empty, which means DefaultKey on both sides.
    const std::string key = round % 4 == 0 ? std::string() : RandomBytes(rng, 1, 40);
    const std::string s = Scramble(text, key);
    ASSERT_EQ(s.size(), 2 * (text.size() + 12));
    ASSERT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_EQ(Unscramble(s, key), text) << "round " << round;
  }
}

TEST(Scramble, OneCharacterGivesTwentySixDigits) {
  EXPECT_EQ(Scramble("x", "").size(), 26u);
}

TEST(Scramble, AnyChangedDigitIsDetected) {
  const std::string text = "12345|Player|3|20261212|0|1|0|0";
  const std::string s = Scramble(text, "");
  int undetected = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    for (const char d : std::string("0123456789ABCDEF")) {
      if (d == s[i]) continue;
      std::string bad = s;
      bad[i] = d;
      if (Unscramble(bad, "") != "XXX") ++undetected;
    }
  }
  // Both checksums may match by chance; with 4096 values each that is rare.
  EXPECT_LE(undetected, 2);
}

TEST(Scramble, WrongKeyGivesXXX) {
  EXPECT_EQ(Unscramble(Scramble("Player|secret", scores::GameCode), ""), "XXX");
}

TEST(Scramble, TooShortOrEmptyTexts) {
  EXPECT_EQ(Scramble("", ""), "");
  EXPECT_EQ(Scramble("", "K"), "");
  // Fewer than 26 digits cannot hold one character and two checksums.
  const std::string one = Scramble("x", "");
  for (const std::string& t : {std::string(), std::string("A"), std::string("0000000000000"),
                               std::string(24, '0'), one.substr(0, 25)})
    EXPECT_EQ(Unscramble(t, ""), "XXX") << t;
}

TEST(Scramble, ZeroChecksumLeavesTextUnrotated) {
  const std::string text = "Thornkyz";
  ASSERT_EQ(scores::Checksum(text), 0);
  // A key of one zero byte leaves the XOR passes as they are, so the decoded
  // digits are a rotation of the first stage: the text and "000000".
  const std::string key(1, '\0');
  const std::string stage = FromHex(Scramble(text, key));
  const std::string body = stage.substr(0, stage.size() - 6);
  EXPECT_NE((body + body).find(text + "000000"), std::string::npos) << body;

  const std::string other = "Thornkyx";  // non-zero checksum: rotated, digits differ
  ASSERT_NE(scores::Checksum(other), 0);
  const std::string stage2 = FromHex(Scramble(other, key));
  const std::string body2 = stage2.substr(0, stage2.size() - 6);
  EXPECT_EQ((body2 + body2).find(other + "000000"), std::string::npos);
}

TEST(Scramble, HexToInt) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"FF", 255}, {"ff", 0}, {"0A", 10}, {"A0", 160}, {"", 0}, {"9", 9}, {"G1", 1}};
  for (const Case& c : cases) EXPECT_EQ(scores::HexToInt(c.text), c.value) << c.text;
}

TEST(Scramble, DefaultKeyShape) {
  scores::BuildDefaultKey();
  const std::string& k = scores::DefaultKey;
  ASSERT_EQ(k.size(), 2u * (15 + 48));  // "Dudiz Thornwick" and the tagline
  for (size_t i = 0; i < k.size(); ++i) {
    const int c = static_cast<unsigned char>(k[i]);
    if (i % 2 == 0) EXPECT_TRUE(c >= 31 && c <= 105) << i;
    else EXPECT_TRUE(c >= 36 && c <= 106) << i;
  }
}

// Computed outside this code base from the algorithm's description, with the
// shipped title, tagline and week. A change here breaks every score file and
// the server's tokens.
TEST(Scramble, FixedVectors) {
  struct Case {
    std::string text, key, hex;
  } cases[] = {
      {"abc", "7QM26BT1", "004B4053445450077E7D0205766405"},
      {"Player|secret", "", "4B1627083F421306657E650C333360115B524050626D675D50"},
      {"x", "", "22306D230A557E69707C7C1A52"},
      {std::string("\x00\xff\xa4 z", 5), "K", "3132347A00FFA4203030317B7B7B727E7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scramble(c.text, c.key), c.hex);
    EXPECT_EQ(Unscramble(c.hex, c.key), c.text);
  }
}
