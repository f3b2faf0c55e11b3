#include "settings/window/language.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QStringDecoder>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/dialogs/messagebox.h"
#include "platform/dialogs/qt_language.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"

std::string Libelles[kNbLibelles];
std::string Messages[kNbMessages];
std::string NomsLangues[kNbLangues];
bool FichierLangueLu = false;

namespace {

constexpr const char* kTexteEchec = "Unable to load file /Impossible de charger le fichier:";

// The file's text: UTF-8 when it is valid UTF-8, code page 1252 otherwise.
QString DecodeFichier(const QByteArray& octets) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texte = utf8(octets);
  if (!utf8.hasError()) return texte;
  return plat::text::ToQString(std::string_view(octets.constData(), octets.size()));
}

// Runs of blanks, tabs and line ends become one blank; leading and trailing blanks go.
QString NormaliseTexte(const QString& brut) {
  QString resultat;
  resultat.reserve(brut.size());
  bool blanc = false;
  for (QChar c : brut) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      blanc = true;
      continue;
    }
    if (blanc && !resultat.isEmpty()) resultat += u' ';
    blanc = false;
    resultat += c;
  }
  return resultat;
}

// StrToInt: decimal with an optional sign; anything else raises.
std::int32_t EntierStrict(const std::string& texte) {
  std::int32_t valeur = 0;
  const char* debut = texte.data();
  const char* fin = debut + texte.size();
  if (debut != fin && *debut == '+') ++debut;
  const auto r = std::from_chars(debut, fin, valeur);
  if (texte.empty() || r.ec != std::errc() || r.ptr != fin) {
    throw std::invalid_argument("'" + texte + "' is not a valid integer value");
  }
  return valeur;
}

void SignaleEchec(const std::string& chemin, const char* titre) {
  SignaleMessageAnsi(plat::text::Format("%s %s", kTexteEchec, chemin.c_str()), titre,
                     static_cast<int>(plat::dialogs::MB_ICONWARNING), true);
}

}  // namespace

void InstalleTraductionsQt() {
  // Qt's own windows (file and colour dialogs, the standard buttons of its boxes) speak the
  // program's language: Qt's translations of the installation (none for English), and the
  // language's ways of writing sizes and dates in the file dialogs' lists.
  if (QCoreApplication::instance() == nullptr) return;
  plat::dialogs::InstallQtLanguage(CodeLangue());
}

std::string CodeLangue() {
  return plat::text::LowerCase(Dossiers.LangueInterface.substr(0, 2));
}

std::string CheminFichierLangue(const std::string& repProgramme) {
  return plat::paths::Local(
      plat::text::Format("%s\\langue\\multilingue.xml", repProgramme.c_str()));
}

bool TLecteurLangue::CheminCommencePar(const std::string& prefixe) const {
  return !prefixe.empty() && CheminXml.compare(0, prefixe.size(), prefixe) == 0;
}

void TLecteurLangue::VideChemin() {
  CheminXml.clear();
  ProfondeurXml = 0;
  FinsChamps.clear();
  ChampsVides.clear();
}

void TLecteurLangue::DebutElement(const std::string& nom) {
  ++ProfondeurXml;
  if (!CheminXml.empty()) CheminXml += ".";
  // A name may hold dots itself: each of its parts is a field of the path.
  std::size_t debut = CheminXml.size();
  CheminXml += nom;
  for (;;) {
    const std::size_t point = CheminXml.find('.', debut);
    const std::size_t fin = point == std::string::npos ? CheminXml.size() : point;
    if (fin == debut) ChampsVides.push_back(FinsChamps.size());
    FinsChamps.push_back(fin);
    if (point == std::string::npos) break;
    debut = point + 1;
  }
  FichierLangueLu = true;
}

void TLecteurLangue::FinElement() {
  // The end tag's name is not compared with the open element: the path keeps its first
  // depth - 1 fields, stopping at the first empty one.
  std::size_t garde = ProfondeurXml > 1 ? static_cast<std::size_t>(ProfondeurXml - 1) : 0;
  garde = std::min(garde, FinsChamps.size());
  if (!ChampsVides.empty()) garde = std::min(garde, ChampsVides.front());
  CheminXml.resize(garde == 0 ? 0 : FinsChamps[garde - 1]);
  FinsChamps.resize(garde);
  while (!ChampsVides.empty() && ChampsVides.back() >= garde) ChampsVides.pop_back();
  --ProfondeurXml;
}

void TLecteurLangue::FixeId(std::int32_t& id, const std::string& texte) {
  try {
    // The id of the lowest integer has no place below it: it names no entry, like any id
    // out of the tables.
    const std::int64_t valeur = std::int64_t{EntierStrict(texte)} - 1;
    id = valeur < INT32_MIN ? -1 : static_cast<std::int32_t>(valeur);
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "ImporteLibelles", 0, false);
  }
}

void TLecteurLangue::ImporteLibelles(const std::string& texte) {
  if (!CheminCommencePar("langues")) {
    IdLibelle = IdMessage = IdLangue = -1;
    return;
  }
  const std::string code = CodeLangue();
  if (CheminXml == "langues.libelle.id") {
    FixeId(IdLibelle, texte);
  } else if (CheminXml == "langues.message.id") {
    FixeId(IdMessage, texte);
  } else if (CheminXml == "langues.langue.id") {
    FixeId(IdLangue, texte);
  } else if (CheminXml == "langues.langue.nom") {
    if (IdLangue >= 0 && IdLangue < kNbLangues) NomsLangues[IdLangue] = texte;
  } else if (CheminXml == "langues.libelle." + code) {
    if (IdLibelle >= 0 && IdLibelle < kNbLibelles) Libelles[IdLibelle] = texte;
  } else if (CheminXml == "langues.message." + code) {
    if (IdMessage >= 0 && IdMessage < kNbMessages) Messages[IdMessage] = texte;
  }
}

bool TLecteurLangue::ChargeMultilingue(const std::string& repProgramme) {
  InstalleTraductionsQt();
  const std::string chemin = CheminFichierLangue(repProgramme);
  if (!plat::paths::FileExists(chemin)) {
    SignaleEchec(chemin, "error/erreur");
    return false;
  }
  // A load that stopped on a fault must not leave its open elements to the next one.
  VideChemin();
  FichierLangueLu = false;

  std::ifstream fichier(chemin, std::ios::binary);
  const std::string octets((std::istreambuf_iterator<char>(fichier)),
                           std::istreambuf_iterator<char>());
  if (!fichier && !fichier.eof()) {
    SignaleEchec(chemin, "ChargeMultilingue");
    return false;
  }
  const QString source = DecodeFichier(QByteArray(octets.data(), static_cast<int>(octets.size())));
  QXmlStreamReader xml(source);
  // An empty-element tag ("<a/>") counts for nothing: its start and end are both skipped.
  bool sauteFin = false;
  while (!xml.atEnd()) {
    const auto jeton = xml.readNext();
    if (jeton == QXmlStreamReader::StartElement) {
      const qint64 apres = xml.characterOffset();
      if (apres >= 2 && source.mid(apres - 2, 2) == QLatin1String("/>")) {
        sauteFin = true;
        continue;
      }
      DebutElement(plat::text::FromQString(xml.name().toString()));
    } else if (jeton == QXmlStreamReader::EndElement) {
      if (sauteFin) {
        sauteFin = false;
        continue;
      }
      FinElement();
    } else if (jeton == QXmlStreamReader::Characters && !xml.isCDATA()) {
      const QString texte = NormaliseTexte(xml.text().toString());
      if (texte.isEmpty()) continue;
      try {
        ImporteLibelles(plat::text::FromQString(texte));
      } catch (const std::exception& e) {
        SignaleMessage(e.what(), "XmlScannerLangueContent", 0, false);
      }
    }
  }
  if (!FichierLangueLu) {
    SignaleEchec(chemin, "error/erreur");
    return false;
  }
  if (xml.hasError()) {
    SignaleEchec(chemin, "ChargeMultilingue");
    return false;
  }
  return true;
}

std::string MessageOuFrancais(int n, const char* francais) {
  if (n >= 1 && n <= kNbMessages && !Messages[n - 1].empty()) return Messages[n - 1];
  return francais;
}

std::string LibelleOuFrancais(int n, const char* francais) {
  if (n >= 1 && n <= kNbLibelles && !Libelles[n - 1].empty()) return Libelles[n - 1];
  return francais;
}

std::string RemplitTexte(const std::string& modele, std::initializer_list<std::string> valeurs) {
  std::string resultat;
  auto valeur = valeurs.begin();
  for (std::size_t i = 0; i < modele.size(); ++i) {
    if (modele[i] == '%' && i + 1 < modele.size()) {
      const char c = modele[i + 1];
      if (c == '%') {
        resultat += '%';
        ++i;
        continue;
      }
      if ((c == 's' || c == 'd') && valeur != valeurs.end()) {
        resultat += *valeur++;
        ++i;
        continue;
      }
    }
    resultat += modele[i];
  }
  return resultat;
}
