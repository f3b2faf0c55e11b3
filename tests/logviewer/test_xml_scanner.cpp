// The XML scanner of the language file: events in document order, decoding by the
// declaration, normalised content, faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logviewer/xml_scanner.h"

namespace {

struct Resultat {
  bool ok = false;
  bool elements = false;
  std::vector<std::string> evenements;  // "<nom", ">nom", "=contenu"
};

Resultat Scanne(const std::string& octets, bool normalise = true) {
  logviewer::TXmlScanner s;
  Resultat r;
  s.Normalise = normalise;
  s.OnStartTag = [&r](const std::string& n) { r.evenements.push_back("<" + n); };
  s.OnEndTag = [&r](const std::string& n) { r.evenements.push_back(">" + n); };
  s.OnContent = [&r](const std::string& c) { r.evenements.push_back("=" + c); };
  s.LoadFromBuffer(octets);
  r.ok = s.Execute();
  r.elements = s.ElementsLus();
  return r;
}

using V = std::vector<std::string>;

}  // namespace

TEST(XmlScanner, TagsAndContentInDocumentOrder) {
  const Resultat r = Scanne(
      "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<langues>\r\n  <libelle><id> 12 </id>"
      "<fr>Fermer &amp; quitter</fr><vide/></libelle>\r\n<x><![CDATA[a<b]]></x></langues>\r\n");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.elements);
  EXPECT_EQ(r.evenements,
            (V{"<langues", "<libelle", "<id", "=12", ">id", "<fr", "=Fermer & quitter", ">fr",
               "<vide", ">vide", ">libelle", "<x", "=a<b", ">x", ">langues"}));
  // Without normalising, the blanks between the tags are content too.
  const Resultat brut = Scanne("<a> x <b/>\n</a>", false);
  EXPECT_EQ(brut.evenements, (V{"<a", "= x ", "<b", ">b", "=\n", ">a"}));
}

TEST(XmlScanner, DecodesAsTheDeclarationSays) {
  struct Cas {
    std::string octets;
    std::string contenu;  // code page 1252
  } cas[] = {
      // Code page 1252 declared: the bytes 0x80..0x9F are its own characters (euro, oe).
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80 \x9C \xE9</a>", "\x80 \x9C \xE9"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a>Schlie\xDF"
       "en</a>",
       "Schlie\xDF"
       "en"},
      // UTF-8 declared, or valid UTF-8 without a declared encoding.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE2\x82\xAC \xC3\xA9</a>", "\x80 \xE9"},
      {"<?xml version=\"1.0\"?><a>\xC3\xA9t\xC3\xA9</a>", "\xE9t\xE9"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xE9"},
      // Bytes that are not UTF-8 and no declared encoding: code page 1252.
      {"<a>Cam\xE9ra</a>", "Cam\xE9ra"},
  };
  for (const Cas& c : cas) {
    const Resultat r = Scanne(c.octets);
    EXPECT_TRUE(r.ok) << c.octets;
    EXPECT_EQ(r.evenements, (V{"<a", "=" + c.contenu, ">a"})) << c.octets;
  }
}

TEST(XmlScanner, EmptyAndDamagedDocuments) {
  for (const char* vide : {"", "<?xml version=\"1.0\"?>\r\n", "  \r\n"}) {
    const Resultat r = Scanne(vide);
    EXPECT_TRUE(r.ok) << vide;
    EXPECT_FALSE(r.elements);
    EXPECT_TRUE(r.evenements.empty());
  }
  // A fault: what came before it was delivered, and the scan says it failed.
  const Resultat r = Scanne("<langues><id>3</id><fr>x</de></langues>");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.elements);
  EXPECT_EQ(r.evenements, (V{"<langues", "<id", "=3", ">id", "<fr"}));
  const Resultat tronque = Scanne("<langues><id>3</id>");
  EXPECT_FALSE(tronque.ok);

  logviewer::TXmlScanner s;
  EXPECT_FALSE(s.LoadFromFile("/nonexistent/kp9_logviewer.xml"));
}
