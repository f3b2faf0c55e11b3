#include "logviewer/xml_scanner.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

// The encoding named by the XML declaration at the start of the bytes, in lower case; empty
// when there is no declaration or it names none.
std::string EncodageDeclare(std::string_view octets) {
  if (octets.substr(0, 5) != "<?xml") return {};
  const std::size_t fin = octets.find("?>");
  const std::string_view declaration = octets.substr(0, fin);
  const std::size_t cle = declaration.find("encoding");
  if (cle == std::string_view::npos) return {};
  std::size_t p = declaration.find_first_of("\"'", cle);
  if (p == std::string_view::npos) return {};
  const char guillemet = declaration[p];
  const std::size_t q = declaration.find(guillemet, p + 1);
  if (q == std::string_view::npos) return {};
  return plat::text::LowerCase(declaration.substr(p + 1, q - p - 1));
}

bool Utf8Valide(std::string_view octets) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString texte = utf8.decode(QByteArrayView(octets.data(), octets.size()));
  return !utf8.hasError();
}

// The document as text; nothing when Qt must read the bytes itself (byte order marks).
std::optional<QString> Decode(std::string_view octets) {
  const bool bom = octets.substr(0, 2) == "\xFF\xFE" || octets.substr(0, 2) == "\xFE\xFF" ||
                   octets.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) return std::nullopt;
  const std::string encodage = EncodageDeclare(octets);
  const bool utf8 =
      encodage == "utf-8" || encodage == "utf8" || (encodage.empty() && Utf8Valide(octets));
  if (utf8) return QString::fromUtf8(octets.data(), static_cast<qsizetype>(octets.size()));
  return plat::text::ToQString(octets);
}

}  // namespace

bool TXmlScanner::LoadFromFile(const std::string& chemin) {
  std::ifstream f(plat::paths::Local(chemin), std::ios::binary);
  if (!f) return false;
  octets_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool TXmlScanner::Execute() {
  erreur_.clear();
  elements_ = false;
  const std::optional<QString> texte = Decode(octets_);
  QXmlStreamReader xml;
  if (texte) {
    xml.addData(*texte);
  } else {
    xml.addData(QByteArray(octets_.data(), static_cast<qsizetype>(octets_.size())));
  }

  QString contenu;  // text content since the last tag
  auto livreContenu = [&] {
    const QString t = Normalise ? contenu.trimmed() : contenu;
    contenu.clear();
    if (t.isEmpty() || !OnContent) return;
    OnContent(plat::text::FromQString(t));
  };
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        livreContenu();
        elements_ = true;
        if (OnStartTag) OnStartTag(plat::text::FromQString(xml.name().toString()));
        break;
      case QXmlStreamReader::EndElement:
        livreContenu();
        if (OnEndTag) OnEndTag(plat::text::FromQString(xml.name().toString()));
        break;
      case QXmlStreamReader::Characters:
        contenu += xml.text();
        break;
      default:
        break;
    }
  }
  if (!xml.hasError()) return true;
  // A document without any element ends "prematurely" for Qt; it is empty, not damaged.
  if (!elements_ && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) return true;
  erreur_ =
      plat::text::Format("%s (ligne %lld)", plat::text::FromQString(xml.errorString()).c_str(),
                         static_cast<long long>(xml.lineNumber()));
  return false;
}

}  // namespace logviewer
