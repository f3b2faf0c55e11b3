#include "viewer/export/export_film.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/process/launcher.h"
#include "platform/text/format.h"
#include "suite/history.h"
#include "suite/rotating_log.h"
#include "viewer/live/th_decode_client.h"  // JpegVersImageDecodee
#include "viewer/playback/avi_file.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"

namespace {

constexpr std::int64_t kLimiteFilm = 2'000'000'000;
constexpr std::int32_t kTailleImage = kTailleImageExport;
constexpr std::int32_t kTailleCode = 524'288;
constexpr double kMinute = 1.0 / 1440.0;

std::uint32_t Lit32(const std::string& o, std::size_t p) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(o[p])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(o[p + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(o[p + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(o[p + 3])) << 24;
}

void Avance(const TDemandeExport& d) {
  if (d.Avance) d.Avance();
}

bool Arrete(const TDemandeExport& d) {
  return d.Arret != nullptr && d.Arret->load();
}

// One output file written under a name of its own beside its destination; Valide() renames it
// into place, and the destructor removes it unless it was put in place.
class SortieProvisoire {
 public:
  explicit SortieProvisoire(const std::string& destination)
      : destination_(plat::paths::Local(destination)) {
    for (int essai = 0; essai < 100 && !fd_.ok(); ++essai) {
      provisoire_ = plat::text::Format("%s.%d-%d.tmp", destination_.c_str(),
                                       static_cast<int>(::getpid()), essai);
      fd_ = plat::io::UniqueFd(
          ::open(provisoire_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd_.ok() && errno != EEXIST) break;
    }
    if (!fd_.ok()) provisoire_.clear();
  }
  ~SortieProvisoire() {
    fd_.Close();
    if (!provisoire_.empty() && !place_) ::unlink(provisoire_.c_str());
  }
  bool Ok() const { return fd_.ok() && ok_; }
  const std::string& Provisoire() const { return provisoire_; }
  bool Ecrit(const void* d, std::size_t n) {
    if (!fd_.ok() || !ok_) return false;
    if (n > 0 && !plat::io::WriteAll(fd_.get(), d, n)) ok_ = false;
    return ok_;
  }
  bool Ecrit(const std::string& s) { return Ecrit(s.data(), s.size()); }
  bool EcritA(off_t offset, const void* d, std::size_t n) {
    if (!fd_.ok() || !ok_) return false;
    if (::pwrite(fd_.get(), d, n, offset) != static_cast<ssize_t>(n)) ok_ = false;
    return ok_;
  }
  // Flushed to disk and closed; false when a write, the flush or the close failed.
  bool Ferme() {
    if (!fd_.ok()) return ok_ && ferme_;
    if (::fsync(fd_.get()) != 0) ok_ = false;
    if (!fd_.Close()) ok_ = false;
    ferme_ = true;
    return ok_;
  }
  bool Place() {
    if (!ok_ || provisoire_.empty()) return false;
    struct stat ancien;
    if (::stat(destination_.c_str(), &ancien) == 0)
      ::chmod(provisoire_.c_str(), ancien.st_mode & 07777);
    if (::rename(provisoire_.c_str(), destination_.c_str()) != 0) return false;
    place_ = true;
    return true;
  }
  // For a file written by another writer (the AVI): its close result counts.
  void Echec() { ok_ = false; }

 private:
  std::string destination_;
  std::string provisoire_;
  plat::io::UniqueFd fd_;
  bool ok_ = true;
  bool ferme_ = false;
  bool place_ = false;
};

void SyncDossier(const std::string& chemin) {
  const std::string dossier = plat::paths::ExtractFileDir(plat::paths::Local(chemin));
  plat::io::UniqueFd d(
      ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.ok()) ::fsync(d.get());
}

bool LitLocal(const std::string& cheminLocal, std::string& octets) {
  octets.clear();
  plat::io::UniqueFd fd(::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  octets.resize(static_cast<std::size_t>(st.st_size));
  bool erreur = false;
  const std::size_t lus = plat::io::ReadFull(fd.get(), octets.data(), octets.size(), &erreur);
  octets.resize(lus);
  return !erreur && !octets.empty();
}

plat::dt::TDateTime Debut(const TDemandeExport& d, bool secondes) {
  return std::floor(d.Date) + (d.HeureDeb * 60.0 + d.MinuteDeb) * kMinute +
         (secondes ? d.SecondeDeb / 86400.0 : 0.0);
}
plat::dt::TDateTime Fin(const TDemandeExport& d, bool secondes) {
  return std::floor(d.Date) + (d.HeureFin * 60.0 + d.MinuteFin) * kMinute +
         (secondes ? d.SecondeFin / 86400.0 : 0.0);
}

// The first minute file of an export whose data stopped coming; once one did, the export
// reads nothing more and fails.
struct Interruption {
  bool coupee = false;
  plat::dt::TDateTime minute = 0;
  std::string genre;
  explicit operator bool() const { return coupee; }
};

const char* GenreExtension(const std::string& extension) {
  if (extension == ".pcm") return "son";
  if (extension == ".msr") return "mesures";
  if (extension == ".cai") return "tickets";
  return "images";
}

// One minute file of the export; true when it was read whole. A cut read is noted (the first
// one only), and after it nothing more is asked of the recorder.
bool LitMinute(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
               plat::dt::TDateTime minute, const std::string& extension, std::string& octets,
               Interruption& x) {
  octets.clear();
  if (x) return false;
  const TLectureMinute l =
      LitMinuteExport(delais, sites, d, CheminMinute(d.Camera.Stockage, minute, extension), octets);
  if (l == TLectureMinute::Coupee) {
    x.coupee = true;
    x.minute = minute;
    x.genre = GenreExtension(extension);
    octets.clear();
  }
  return l == TLectureMinute::Lue;
}

int Incomplet(const Interruption& x, const std::vector<plat::dt::TDateTime>& minutes,
              TDonneesManquantes* manque) {
  if (manque != nullptr) {
    manque->Depuis = x.minute;
    manque->Jusqua = minutes.empty() ? x.minute : minutes.back();
    manque->Genre = x.genre;
  }
  return kExportIncomplet;
}

struct MinuteVideo {
  bool ok = false;  // header read, count and duration non-zero
  std::uint32_t images = 0, duree = 0;
  std::string octets;  // whole file
};

MinuteVideo LitVideo(const TDelaisViewer& delais, const TModeleSites& sites,
                     const TDemandeExport& d, plat::dt::TDateTime minute, Interruption& x) {
  MinuteVideo m;
  if (!LitMinute(delais, sites, d, minute, ExtensionCodec(d.Camera.CodecEnregistre), m.octets, x))
    return m;
  if (m.octets.size() < 8) return m;
  m.images = Lit32(m.octets, 0);
  m.duree = Lit32(m.octets, 4);
  m.ok = m.images != 0 && m.duree != 0;
  return m;
}

void Historique(const TDemandeExport& d) {
  EcritHistorique("Exportation Film", 'V', d.Utilisateur.c_str(), 1, d.Camera.Libelle.c_str(),
                  DetailHistoriqueExport(d).c_str());
}

// First key picture of an MPEG-4 stream: a sequence header, or (recordings not encoded on the
// fly) an intra picture unit; 0 when there is none.
std::int64_t PremiereCleMpeg4(const std::uint8_t* d, std::int64_t n, bool aLaVolee) {
  for (std::int64_t i = 0; i + 4 < n; ++i) {
    if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
    if (d[i + 3] == 0xB0) return i;
    if (!aLaVolee && d[i + 3] == 0xB6 && (d[i + 4] >> 6) == 0) return i;
  }
  return 0;
}

// The start of the MPEG-4 picture after the one at p (its headers before its picture unit
// belong to it), or -1.
std::int64_t ImageSuivanteMpeg4(const std::uint8_t* d, std::int64_t p, std::int64_t n) {
  const std::int64_t vop = ChercheOctets(d, p, n, {0, 0, 1, 0xB6});
  if (vop < 0) return -1;
  for (std::int64_t i = ChercheOctets(d, vop + 4, n, {0, 0, 1}); i >= 0 && i + 3 < n;
       i = ChercheOctets(d, i + 3, n, {0, 0, 1})) {
    const std::uint8_t x = d[i + 3];
    if (x == 0xB6 || x == 0xB0 || x == 0xB3 || x == 0xB5 || x <= 0x2F) return i;
  }
  return -1;
}

}  // namespace

std::int32_t CodecEnregistreCamera(std::int32_t codec, std::uint8_t aLaVolee) {
  return codec == 1 && aLaVolee != 0 ? 0 : codec;
}

std::string ExtensionCodec(std::int32_t codec) {
  switch (codec) {
    case 0: return ".mp4";
    case 1: return ".mjp";
    case 2: return ".264";
    default: return {};
  }
}

std::vector<plat::dt::TDateTime> MinutesPeriode(plat::dt::TDateTime debut, plat::dt::TDateTime fin) {
  // Counted in whole minutes, so that rounding never drops or adds the end minute.
  std::vector<plat::dt::TDateTime> m;
  const std::int64_t a = std::llround(debut * 1440.0 - 0.4999);
  const std::int64_t b = static_cast<std::int64_t>(std::floor(fin * 1440.0 + 1e-6));
  for (std::int64_t k = a; k <= b && m.size() < 1'000'000; ++k) m.push_back(k / 1440.0);
  return m;
}

std::string CheminMinute(const std::string& racine, plat::dt::TDateTime minute,
                         const std::string& extension) {
  return stockage::CheminFichier(stockage::MinuteDeDate(racine, minute), extension);
}

TLectureMinute LitMinuteExport(const TDelaisViewer& delais, const TModeleSites& sites,
                               const TDemandeExport& d, const std::string& chemin,
                               std::string& octets) {
  if (d.LectureLocale)
    return LitLocal(plat::paths::Local(chemin), octets) ? TLectureMinute::Lue : TLectureMinute::Absente;
  octets.clear();
  TIssueFichier issue;
  try {
    RecupereFichier(delais, sites, chemin, kFichierVideo, kIndexFichiersFenetre, d.Hote, d.Port, 0,
                    issue);
  } catch (...) {
    return TLectureMinute::Coupee;
  }
  if (!issue.Complet) return TLectureMinute::Coupee;
  // A reply that is the end marker alone: the recorder has no such file.
  if (issue.Octets == 0) return TLectureMinute::Absente;
  if (!LitLocal(plat::paths::Local(FichierTemporaireMagneto(kFichierVideo, kIndexFichiersFenetre)),
                octets) ||
      octets.size() != issue.Octets) {
    octets.clear();
    return TLectureMinute::Coupee;
  }
  return TLectureMinute::Lue;
}

bool LitFichierMinute(const TDelaisViewer& delais, const TModeleSites& sites,
                      const TDemandeExport& d, const std::string& chemin, std::string& octets) {
  return LitMinuteExport(delais, sites, d, chemin, octets) == TLectureMinute::Lue;
}

std::string TexteDonneesManquantes(const TDonneesManquantes& m) {
  const plat::dt::DateTimeParts a = plat::dt::Decode(m.Depuis + 0.1 / 86400.0);
  const plat::dt::DateTimeParts b = plat::dt::Decode(m.Jusqua + 0.1 / 86400.0);
  const bool unJour = a.year == b.year && a.month == b.month && a.day == b.day;
  auto moment = [unJour](const plat::dt::DateTimeParts& p) {
    return unJour ? plat::text::Format("%02d:%02d", p.hour, p.minute)
                  : plat::text::Format("%02d/%02d/%04d %02d:%02d", p.day, p.month, p.year, p.hour,
                                       p.minute);
  };
  const std::string quoi = (m.Genre == "son" ? "le " : "les ") + m.Genre;
  if (m.Jusqua <= m.Depuis + 0.1 / 86400.0) return quoi + " de " + moment(a);
  return quoi + " de " + moment(a) + " \xE0 " + moment(b);
}

std::vector<std::string> FichiersLus(const TDemandeExport& d) {
  std::vector<std::string> f;
  if (!d.LectureLocale) {
    f.push_back(plat::paths::Local(FichierTemporaireMagneto(kFichierVideo, kIndexFichiersFenetre)));
    return f;
  }
  for (plat::dt::TDateTime m : MinutesPeriode(Debut(d, false), Fin(d, false))) {
    for (const char* e : {".mp4", ".mjp", ".264", ".pcm", ".msr", ".cai"})
      f.push_back(plat::paths::Local(CheminMinute(d.Camera.Stockage, m, e)));
  }
  return f;
}

std::vector<std::string> FichiersAnnexes(const std::string& chemin) {
  if (chemin.size() <= 3) return {};
  const std::string base = chemin.substr(0, chemin.size() - 3);
  return {base + "hrd", base + "pcm", base + "msr"};
}

std::string DetailHistoriqueExport(const TDemandeExport& d) {
  return plat::text::Format("le %.20s de %02dH%02d \xE0  %02dH%02d",
                            plat::dt::FormatDateTime("dd/mm/yyyy", d.Date).c_str(), d.HeureDeb,
                            d.MinuteDeb, d.HeureFin, d.MinuteFin);
}

// ---- Film set ----------------------------------------------------------------------------

namespace {

// The measure lines of a minute: "%u" (its time + offset), the rest after 6 characters.
void ConvertitMesures(const std::string& fichier, std::uint32_t offset, std::string& sortie) {
  std::size_t o = 0;
  while (o < fichier.size()) {
    std::size_t fin = fichier.find('\n', o);
    const bool finLigne = fin != std::string::npos;
    fin = finLigne ? fin + 1 : fichier.size();
    std::string ligne = fichier.substr(o, std::min<std::size_t>(fin - o, 1999));
    o = fin;
    if (ligne.size() <= 6) continue;
    const std::uint32_t t = static_cast<std::uint32_t>(
        std::max(0, static_cast<int>(std::strtol(ligne.substr(0, 6).c_str(), nullptr, 10))));
    // Without its line end ("\n", or "\r\n"); a last line without one stays whole.
    std::string reste = ligne.substr(6);
    if (!reste.empty() && reste.back() == '\n') reste.pop_back();
    if (!reste.empty() && reste.back() == '\r') reste.pop_back();
    sortie += plat::text::Format("%u", t + offset) + reste + "\r\n";
  }
}

// The ticket records of a minute as numbered overlay lines.
void ConvertitTickets(const std::string& f, std::uint32_t offset, std::int32_t& B,
                      std::string& s) {
  if (f.size() < 32) return;
  std::size_t o = 0;
  while (o + 12 <= f.size()) {
    const std::uint32_t t =
        static_cast<std::uint32_t>(std::strtol(f.substr(o, 6).c_str(), nullptr, 10)) + offset;
    const long L = std::strtol(f.substr(o + 6, 6).c_str(), nullptr, 10);
    s += plat::text::Format("%u;", t);
    if (L < 20 || o + 12 + static_cast<std::size_t>(L) > f.size()) {
      s += "\r\n";
      return;
    }
    const char genre = f[o + 31];
    int n = 5;
    if (genre == '1') n = 1;
    else if (genre == '2') n = 2;
    else if (genre == '3') n = 4;
    else {
      for (int k = 5; k < B; ++k) s += plat::text::Format("%d;  ;\r\n%u;", k, t);
      n = 5;
    }
    s += plat::text::Format("%d;", n);
    const std::string texte = f.substr(o + 32, static_cast<std::size_t>(L - 20));
    std::size_t p = 0;
    bool coupe = false;
    while (true) {
      const std::size_t q = texte.find("\r\n", p);
      if (q == std::string::npos) break;
      if (n > 30) {
        coupe = true;
        break;
      }
      s += texte.substr(p, std::min<std::size_t>(q - p, 200)) + ";\r\n";
      ++n;
      s += plat::text::Format("%u;", t);
      if (n > 30) {
        coupe = true;
        break;
      }
      s += plat::text::Format("%d;", n);
      if (genre == '4') B = n;
      p = q + 2;
    }
    if (coupe) {
      s += "\r\n";
    } else {
      s += texte.substr(p) + ";\r\n";
      if (genre == '2' && texte.find("\r\n") == std::string::npos)
        s += plat::text::Format("%u;%d;  ;\r\n", t, 3);
    }
    o += 12 + static_cast<std::size_t>(L);
  }
}

}  // namespace

int ExporteFilm(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
                const std::string& chemin, std::string* coupe, TDonneesManquantes* manque) {
  const std::string ext = ExtensionCodec(d.Camera.CodecEnregistre);
  if (ext.empty()) return kExportEchec;
  const plat::dt::TDateTime debut = Debut(d, false), fin = Fin(d, false);
  const std::vector<plat::dt::TDateTime> minutes = MinutesPeriode(debut, fin);
  Historique(d);

  SortieProvisoire principal(chemin);
  if (!principal.Ok()) return kExportEchec;
  const std::uint8_t zero[8] = {};
  if (!principal.Ecrit(zero, 8)) return kExportEchec;
  std::uint64_t F = 0, D = 0;
  std::int64_t W = 0;
  std::size_t minuteCoupe = minutes.size();
  Interruption x;
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    MinuteVideo m = LitVideo(delais, sites, d, minutes[i], x);
    if (x) return Incomplet(x, minutes, manque);
    if (m.ok) {
      const std::int64_t S = static_cast<std::int64_t>(m.octets.size()) - 8;
      if (W + S > kLimiteFilm) {
        minuteCoupe = i;
        if (coupe != nullptr) {
          const plat::dt::DateTimeParts p = plat::dt::Decode(minutes[i] + 0.1 / 86400.0);
          *coupe = plat::text::Format("le %02d\\%02d\\%04d \xE0 %02dH%02d", p.day, p.month,
                                      p.year, p.hour, p.minute);
        }
        break;
      }
      if (!principal.Ecrit(m.octets.data() + 8, static_cast<std::size_t>(S)))
        return kExportEchec;
      W += S;
      F += m.images;
      D += m.duree;
    }
    Avance(d);
  }
  // A film without a picture plays nothing: no set is written.
  if (F == 0) return kExportVide;
  std::uint8_t entete[8];
  for (int k = 0; k < 4; ++k) {
    entete[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(F) >> (8 * k));
    entete[4 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(D) >> (8 * k));
  }
  if (!principal.EcritA(0, entete, 8) || !principal.Ferme()) return kExportEchec;

  const std::vector<std::string> annexes = FichiersAnnexes(chemin);
  std::unique_ptr<SortieProvisoire> hrd, pcm, msr;
  if (!annexes.empty()) {
    hrd = std::make_unique<SortieProvisoire>(annexes[0]);
    double bornes[2] = {debut, fin};
    if (!hrd->Ecrit(bornes, sizeof bornes) || !hrd->Ferme()) return kExportEchec;
    if (d.Audio) {
      pcm = std::make_unique<SortieProvisoire>(annexes[1]);
      if (!pcm->Ok()) return kExportEchec;
      for (std::size_t i = 0; i < minuteCoupe; ++i) {
        std::string son;
        if (LitMinute(delais, sites, d, minutes[i], ".pcm", son, x) && !pcm->Ecrit(son))
          return kExportEchec;
        if (x) return Incomplet(x, minutes, manque);
        Avance(d);
      }
      if (!pcm->Ferme()) return kExportEchec;
    }
    const bool mesures = d.Mesures && d.Camera.LienMesures >= 1;
    const bool tickets = d.Mesures && !mesures && d.Camera.LienCaisses > 0;
    if (mesures || tickets) {
      msr = std::make_unique<SortieProvisoire>(annexes[2]);
      if (!msr->Ok()) return kExportEchec;
      std::uint32_t O = 0;
      std::int32_t B = 5;
      for (std::size_t i = 0; i < (tickets ? minuteCoupe : minutes.size()); ++i) {
        std::string f, lignes;
        if (LitMinute(delais, sites, d, minutes[i], mesures ? ".msr" : ".cai", f, x)) {
          if (mesures) ConvertitMesures(f, O, lignes);
          else ConvertitTickets(f, O, B, lignes);
        }
        if (x) return Incomplet(x, minutes, manque);
        if (!msr->Ecrit(lignes)) return kExportEchec;
        Avance(d);
        const MinuteVideo v = LitVideo(delais, sites, d, minutes[i], x);
        if (x) return Incomplet(x, minutes, manque);
        if (v.ok) O += v.duree;
      }
      if (!msr->Ferme()) return kExportEchec;
    }
  }
  // Every file is whole: they take their names together.
  if (!principal.Place()) return kExportEchec;
  for (auto* s : {hrd.get(), pcm.get(), msr.get()}) {
    if (s != nullptr && !s->Place()) return kExportEchec;
  }
  SyncDossier(chemin);
  return kExportOk;
}

// ---- AVI ---------------------------------------------------------------------------------

namespace {

struct Qualite {
  std::int32_t debit, intervalle;
};
Qualite QualiteCompression(int position) {
  switch (position) {
    case 1: return {131'072, 60};
    case 2: return {262'144, 60};
    case 3: return {524'288, 40};
    case 4: return {2'097'152, 20};
    case 5: return {4'194'304, 20};
    default: return {8'388'608, 20};
  }
}

void Attente(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The data of one minute for the AVI with the first-minute and last-minute cuts.
bool DonneesMinuteAvi(const TDelaisViewer& delais, const TModeleSites& sites,
                      const TDemandeExport& d, plat::dt::TDateTime minute, bool premiere,
                      bool derniere, bool son, std::string& donnees, Interruption& x) {
  MinuteVideo m = LitVideo(delais, sites, d, minute, x);
  if (m.octets.size() < 8) return false;
  if (son && !m.ok) return false;
  std::int64_t S = static_cast<std::int64_t>(m.octets.size()) - 8;
  std::int64_t debut = 8;
  if (!son) {
    if (premiere) {
      const std::int64_t c = d.SecondeDeb * S / 60;
      debut += c;
      S -= c;
    }
    if (derniere) S -= std::max<std::int64_t>(0, (60 - d.SecondeFin) * S / 60);
    if (S < 0) S = 0;
  }
  donnees = m.octets.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(S));
  return true;
}

// Decodes a JPEG picture at full size into a BMP image; its size, 0 when it does not decode.
std::int32_t DecodeJpeg(const std::uint8_t* d, std::int64_t n, std::uint8_t* image,
                        std::int32_t& w, std::int32_t& h) {
  std::int32_t lg = 0;
  if (JpegVersImageDecodee(d, static_cast<std::int32_t>(n), 1, image, kTailleImage, lg, w, h) != 0)
    return 0;
  return lg;
}

// The picture size of a minute's stream, from its first pictures that decode.
void TailleImagesJpeg(const std::uint8_t* o, std::int64_t n, std::uint8_t* image, std::int32_t& W,
                      std::int32_t& H) {
  std::int32_t w = 0, h = 0;
  const std::int64_t a = ChercheOctets(o, 0, n, {0xFF, 0xD8});
  const std::int64_t b = a < 0 ? -1 : ChercheOctets(o, a + 2, n, {0xFF, 0xD9});
  if (b > 0 && DecodeJpeg(o + a, b + 2 - a, image, w, h) > 0) W = w, H = h;
}

void TailleImagesMpeg4(const std::uint8_t* o, std::int64_t n, bool aLaVolee, std::uint8_t* image,
                       std::int32_t& W, std::int32_t& H) {
  std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
  TOVMP4_DEC_Init(TOVMP4_SLOT_EXPORT);
  std::int64_t p = PremiereCleMpeg4(o, n, aLaVolee);
  for (int k = 0; k < 50 && p >= 0 && W == 0; ++k) {
    std::int64_t s = ImageSuivanteMpeg4(o, p, n);
    if (s < 0) s = n;
    if (TOVMP4_DEC_GetFrame(TOVMP4_SLOT_EXPORT, o + p,
                            static_cast<std::int32_t>(std::min<std::int64_t>(s - p, 300'000)),
                            image, &lg, 0, &consomme, nullptr, &w, &h) == 0) {
      W = w, H = h;
    }
    if (s >= n) break;
    p = s;
  }
  TOVMP4_DEC_Termine(TOVMP4_SLOT_EXPORT);
}

void TailleImagesH264(const std::uint8_t* o, std::int64_t n, std::uint8_t* image, std::int32_t& W,
                      std::int32_t& H) {
  std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
  TOVH264_InitDecodeur(TOVH264_SLOT_EXPORT);
  std::int64_t p = TOVH264_ChercheImageRef(o, static_cast<std::int32_t>(n), nullptr);
  for (int k = 0; k < 50 && p >= 0 && p < n && W == 0; ++k) {
    if (TOVH264_DecodePaquet(TOVH264_SLOT_EXPORT, o + p,
                             static_cast<std::int32_t>(std::min<std::int64_t>(n - p, 900'000)),
                             image, &lg, &consomme, 0, &h, &w) == 0 &&
        w > 0) {
      W = w, H = h;
    }
    if (consomme < 1) break;
    p += consomme;
  }
  TOVH264_FermeDecodeur(TOVH264_SLOT_EXPORT);
}

// State of one AVI export (the steps of ExporteAVI).
struct TExportAvi {
  TExportAvi(const TDelaisViewer& attentes, const TModeleSites& modele,
             const TDemandeExport& demande, TDonneesManquantes* m)
      : delais(attentes),
        sites(modele),
        d(demande),
        manque(m),
        codec(demande.Camera.CodecEnregistre),
        avecSecondes(!demande.Audio),
        minutes(MinutesPeriode(Debut(demande, false), Fin(demande, false))) {}
  const TDelaisViewer& delais;
  const TModeleSites& sites;
  const TDemandeExport& d;
  TDonneesManquantes* const manque;
  const std::int32_t codec;
  const bool avecSecondes;  // no sound: the first and last minutes are cut at their seconds
  const std::vector<plat::dt::TDateTime> minutes;
  Interruption x;
  std::int64_t octetsSon = 0;  // of the sound files of the period
  TMesureAvi mesure;
  std::int64_t R = 0;  // pictures per 1,000 s
  std::unique_ptr<std::uint8_t[]> image;  // a decoded picture
  // The AVI file, under its temporary name.
  std::unique_ptr<SortieProvisoire> reserve;
  PAVIFILE fichier = nullptr;
  PAVISTREAM video = nullptr, audio = nullptr;
  bool ok = false;  // every stream set up and every sample written
  // The writing.
  std::vector<std::uint8_t> code;  // an encoded picture
  std::int32_t index = 0, indexSon = 0, images = 0;
  std::int64_t B = 0;    // bytes of pictures written
  bool abandon = false;  // ended short: the byte limit, a rejected write, the stop button
  std::string reste;     // the last picture of a minute, led into the next one
  bool synchro = false;  // the stream is in step at a key picture

  bool Premiere(std::size_t i) const { return avecSecondes && i == 0; }
  bool Derniere(std::size_t i) const { return avecSecondes && i + 1 == minutes.size(); }
};

// The sound pass: the bytes of the period's sound files, when sound is asked.
int MesureSon(TExportAvi& e) {
  if (!e.d.Audio) return kExportOk;
  for (plat::dt::TDateTime m : e.minutes) {
    std::string son;
    if (LitMinute(e.delais, e.sites, e.d, m, ".pcm", son, e.x))
      e.octetsSon += static_cast<std::int64_t>(son.size());
    if (e.x) return Incomplet(e.x, e.minutes, e.manque);
    Avance(e.d);
  }
  return kExportOk;
}

// The AVI file under its temporary name, with its picture stream and, with sound, its sound
// stream (e.ok tells whether they were set up).
int OuvreAvi(TExportAvi& e, const std::string& chemin) {
  e.reserve = std::make_unique<SortieProvisoire>(chemin);
  if (!e.reserve->Ok()) return kExportEchec;
  AVIFileInit();
  if (AVIFileOpenA(&e.fichier, e.reserve->Provisoire().c_str(), OF_WRITE | OF_CREATE, nullptr) !=
      AVIERR_OK) {
    AVIFileExit();
    return kExportEchec;
  }
  AVISTREAMINFOA info;
  info.fccType = streamtypeVIDEO;
  info.fccHandler = mmioFOURCC('D', 'I', 'V', 'X');
  info.dwScale = 1000;
  info.dwRate = static_cast<std::uint32_t>(e.R);
  info.rcFrame = {0, 0, e.mesure.W, e.mesure.H};
  e.ok = AVIFileCreateStreamA(e.fichier, &e.video, &info) == AVIERR_OK;
  BITMAPINFOHEADER_AVI format;
  format.biWidth = e.mesure.W;
  format.biHeight = e.mesure.H;
  format.biCompression = mmioFOURCC('D', 'X', '5', '0');
  format.biSizeImage = 1'843'200;
  e.ok = e.ok && AVIStreamSetFormat(e.video, 0, &format, sizeof format) == AVIERR_OK;
  if (e.ok && e.mesure.son) {
    AVISTREAMINFOA a;
    a.fccType = streamtypeAUDIO;
    a.wPriority = 2;
    a.dwScale = 1;
    a.dwRate = 8000;
    a.dwQuality = 0xFFFFFFFF;
    std::snprintf(a.szName, sizeof a.szName, "Audio #1");
    e.ok = AVIFileCreateStreamA(e.fichier, &e.audio, &a) == AVIERR_OK;
    const std::uint8_t wf[18] = {7, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    e.ok = e.ok && AVIStreamSetFormat(e.audio, 0, wf, sizeof wf) == AVIERR_OK;
  }
  return kExportOk;
}

// One MPEG-4 picture as the next sample of the picture stream (a key frame when it is an intra
// picture). The byte limit or a rejected write ends the export short.
void EcritImage(TExportAvi& e, const std::uint8_t* p, std::int64_t n) {
  if (n <= 0) return;
  if (e.B + n > kLimiteFilm) {
    e.abandon = true;
    return;
  }
  e.B += n;
  const std::uint32_t drapeaux = ImageCleMpeg4(p, static_cast<std::size_t>(n)) ? AVIIF_KEYFRAME : 0;
  if (AVIStreamWrite(e.video, e.index, 1, p, static_cast<std::int32_t>(n), drapeaux) != AVIERR_OK) {
    e.ok = false;
    e.abandon = true;
    return;
  }
  ++e.index;
  ++e.images;
}

// A decoded picture (BMP file image) of the film's size, encoded and written; a picture of
// another size, or an encoding that gives nothing, writes nothing.
void EncodeImage(TExportAvi& e, const std::uint8_t* bmp, std::int32_t lg, std::int32_t w,
                 std::int32_t h) {
  if (lg <= 54 || w != e.mesure.W || h != e.mesure.H) return;
  const std::int32_t c =
      TOVMP4_ENC_EncodeImageMP4(0, bmp + 54, lg - 54, e.code.data(), kTailleCode, 0);
  if (c > 0) EcritImage(e, e.code.data(), c);
}

// Five seconds of each picture of the installation that has the film's size: "control.ptz",
// then "Skins/pub.jpg" (not when the first one is missing or of another size).
void EcritIntroduction(TExportAvi& e) {
  bool encodeur = false;
  for (const char* nom : {"control.ptz", "Skins/pub.jpg"}) {
    std::string jpeg;
    if (!LitLocal(e.d.DossierProgramme + nom, jpeg) || jpeg.size() > kTailleImage) break;
    std::int32_t w = 0, h = 0;
    const std::int32_t lg = DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()),
                                       static_cast<std::int64_t>(jpeg.size()), e.image.get(), w, h);
    if (lg == 0 || w != e.mesure.W || h != e.mesure.H) break;
    if (!encodeur) {
      TOVMP4_ENC_InitEncoderMPEG4(0, e.mesure.W, e.mesure.H, 262'144, 60, 1);
      encodeur = true;
    }
    for (std::int64_t k = 0; k < e.R * 5 / 1000 && e.ok; ++k) EncodeImage(e, e.image.get(), lg, w, h);
  }
  if (encodeur) TOVMP4_ENC_Mp4Close(0);
}

// The pictures of one minute's data (the carried picture first), per recorded codec. MPEG-4
// pictures go in as they are, from the first key picture once the stream is out of step; a
// last picture without a following start is carried into the next minute.
void EcritMinuteMpeg4(TExportAvi& e, const std::string& donnees) {
  const std::uint8_t* o = reinterpret_cast<const std::uint8_t*>(donnees.data());
  const std::int64_t n = static_cast<std::int64_t>(donnees.size());
  std::int64_t p = 0;
  if (!e.synchro) {
    p = PremiereCleMpeg4(o, n, e.d.Camera.ALaVolee != 0);
    e.synchro = true;
  }
  while (p >= 0 && p < n && !e.abandon && !Arrete(e.d)) {
    const std::int64_t s = ImageSuivanteMpeg4(o, p, n);
    if (s < 0) {
      e.reste.assign(donnees, static_cast<std::size_t>(p), std::string::npos);
      break;
    }
    EcritImage(e, o + p, s - p);
    p = s;
    if (e.images % 25 == 0) Avance(e.d);
  }
}

// Motion-JPEG pictures are decoded and encoded again; a picture without its end ends the
// minute.
void EcritMinuteJpeg(TExportAvi& e, const std::string& donnees) {
  const std::uint8_t* o = reinterpret_cast<const std::uint8_t*>(donnees.data());
  const std::int64_t n = static_cast<std::int64_t>(donnees.size());
  std::int64_t p = ChercheOctets(o, 0, n, {0xFF, 0xD8});
  while (p >= 0 && p < n && !e.abandon && !Arrete(e.d)) {
    const std::int64_t f = ChercheOctets(o, p + 4, n, {0xFF, 0xD9});
    if (f < 0) break;
    std::int32_t w = 0, h = 0;
    const std::int32_t lg = DecodeJpeg(o + p, f + 2 - p, e.image.get(), w, h);
    if (lg > 0) EncodeImage(e, e.image.get(), lg, w, h);
    Avance(e.d);
    p = ChercheOctets(o, f + 2, n, {0xFF, 0xD8});
  }
  Attente(1);
}

// H.264 pictures are decoded and encoded again, from the first key picture once the stream
// is out of step; a picture whose end is not in the data yet is carried into the next minute.
void EcritMinuteH264(TExportAvi& e, const std::string& donnees) {
  const std::uint8_t* o = reinterpret_cast<const std::uint8_t*>(donnees.data());
  const std::int64_t n = static_cast<std::int64_t>(donnees.size());
  std::int64_t p = 0;
  if (!e.synchro) {
    p = TOVH264_ChercheImageRef(o, static_cast<std::int32_t>(n), nullptr);
    e.synchro = p >= 0;
    if (p < 0) p = n;
  }
  while (p < n && !e.abandon && !Arrete(e.d)) {
    const std::int32_t a = TOVH264_ChercheImage(o + p, static_cast<std::int32_t>(n - p));
    if (a < 0) break;
    p += a;
    if (p + 4 >= n ||
        TOVH264_ChercheImage(o + p + 4, static_cast<std::int32_t>(n - p - 4)) < 0) {
      e.reste.assign(donnees, static_cast<std::size_t>(p), std::string::npos);
      break;
    }
    std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
    if (TOVH264_DecodePaquet(TOVH264_SLOT_EXPORT, o + p,
                             static_cast<std::int32_t>(std::min<std::int64_t>(n - p, 900'000)),
                             e.image.get(), &lg, &consomme, 0, &h, &w) == 0) {
      EncodeImage(e, e.image.get(), lg, w, h);
    } else if (consomme < 1) {
      consomme = 200;
    }
    if (e.images % 25 == 0) Avance(e.d);
    if (consomme < 1) break;
    p += consomme;
  }
}

// The minute's sound in blocks of 400 bytes; the stop button ends the export short.
void EcritSonMinute(TExportAvi& e, std::size_t i) {
  std::string pcm;
  if (!LitMinute(e.delais, e.sites, e.d, e.minutes[i], ".pcm", pcm, e.x)) return;
  for (std::size_t b = 0; b < pcm.size() && e.ok; b += 400) {
    if (Arrete(e.d)) {
      e.abandon = true;
      break;
    }
    const std::size_t lg = std::min<std::size_t>(400, pcm.size() - b);
    if (AVIStreamWrite(e.audio, e.indexSon++, 1, pcm.data() + b, static_cast<std::int32_t>(lg),
                       0) != AVIERR_OK) {
      e.ok = false;
    }
    if (e.indexSon % 20 == 0) Avance(e.d);
  }
}

// One minute of the writing pass; false when its data stopped coming (the export fails).
bool EcritMinute(TExportAvi& e, std::size_t i) {
  if (e.d.Info) {
    const plat::dt::DateTimeParts p = plat::dt::Decode(e.minutes[i] + 0.1 / 86400.0);
    e.d.Info(plat::text::Format("%02d\\%02d\\%04d %02d:%02d (%d / %d)", p.day, p.month, p.year,
                                p.hour, p.minute, e.images, static_cast<int>(e.mesure.N)));
  }
  std::string minute;
  if (!DonneesMinuteAvi(e.delais, e.sites, e.d, e.minutes[i], e.Premiere(i), e.Derniere(i),
                        e.mesure.son, minute, e.x)) {
    if (e.x) return false;
    e.synchro = false;
    e.reste.clear();
    Avance(e.d);
    return true;
  }
  const std::string donnees = e.reste + minute;
  e.reste.clear();
  if (e.codec == 0) {
    EcritMinuteMpeg4(e, donnees);
  } else if (e.codec == 1) {
    EcritMinuteJpeg(e, donnees);
  } else {
    EcritMinuteH264(e, donnees);
  }
  if (e.mesure.son && e.audio != nullptr) EcritSonMinute(e, i);
  if (e.x) return false;
  Avance(e.d);
  QCoreApplication::processEvents();
  return true;
}

// The writing pass: the encoder (motion JPEG and H.264) at the chosen quality, the H.264
// decoder, then minute after minute until the end, a failure, the byte limit or Stop.
void EcritMinutes(TExportAvi& e) {
  const Qualite q = QualiteCompression(e.d.Qualite);
  if (e.codec != 0) TOVMP4_ENC_InitEncoderMPEG4(0, e.mesure.W, e.mesure.H, q.debit, q.intervalle, 1);
  if (e.codec == 2) TOVH264_InitDecodeur(TOVH264_SLOT_EXPORT);
  for (std::size_t i = 0; i < e.minutes.size() && e.ok && !e.abandon && !Arrete(e.d); ++i) {
    if (!EcritMinute(e, i)) break;
  }
}

// The coders closed and the file released; the file takes its name when it is whole and holds
// a picture.
int FermeAvi(TExportAvi& e, const std::string& chemin) {
  const bool arrete = Arrete(e.d) || e.abandon;
  if (e.codec != 0) TOVMP4_ENC_Mp4Close(0);
  if (e.codec == 2) TOVH264_FermeDecodeur(TOVH264_SLOT_EXPORT);
  AVIStreamRelease(e.video);
  if (e.audio) AVIStreamRelease(e.audio);
  e.ok = AVIFileReleaseChecked(e.fichier) == AVIERR_OK && e.ok;
  AVIFileExit();
  if (e.x) return Incomplet(e.x, e.minutes, e.manque);
  if (!e.ok) return kExportEchec;
  if (e.images == 0) return kExportVide;
  if (!e.reserve->Ferme() || !e.reserve->Place()) return kExportEchec;
  SyncDossier(chemin);
  return arrete ? kExportRaccourci : kExportOk;
}

}  // namespace

int MesureVideoAvi(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
                   const std::vector<plat::dt::TDateTime>& minutes, std::int64_t octetsSon,
                   std::uint8_t* image, TMesureAvi& m, TDonneesManquantes* manque) {
  m = TMesureAvi{};
  m.son = octetsSon > 0;
  m.T = m.son ? octetsSon / 8.0 : 0;
  const bool avecSecondes = !d.Audio;
  Interruption x;
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    const MinuteVideo v = LitVideo(delais, sites, d, minutes[i], x);
    if (x) return Incomplet(x, minutes, manque);
    if (v.ok) {
      m.dernierRm = static_cast<std::int64_t>(v.images) * 1'000'000 / v.duree;
      double duree = v.duree;
      if (avecSecondes && i == 0) duree = 60'000.0 - 1000.0 * d.SecondeDeb;
      if (avecSecondes && i + 1 == minutes.size()) duree -= (60 - d.SecondeFin) * 1000.0;
      if (duree < 0) duree = 0;
      if (!m.son) m.T += duree;
      m.N += v.images * (duree / v.duree);
      if (m.W == 0) {
        const std::uint8_t* o = reinterpret_cast<const std::uint8_t*>(v.octets.data()) + 8;
        const std::int64_t n = static_cast<std::int64_t>(v.octets.size()) - 8;
        if (d.Camera.CodecEnregistre == 1) {
          TailleImagesJpeg(o, n, image, m.W, m.H);
        } else if (d.Camera.CodecEnregistre == 0) {
          TailleImagesMpeg4(o, n, d.Camera.ALaVolee != 0, image, m.W, m.H);
        } else {
          TailleImagesH264(o, n, image, m.W, m.H);
        }
      }
    }
    Avance(d);
  }
  return kExportOk;
}

std::int64_t CadenceAvi(const TMesureAvi& m) {
  if (m.T <= 0 || m.N < 1 || m.W == 0) return kExportVide;
  std::int64_t R = static_cast<std::int64_t>(m.N * 1'000'000.0 / m.T);
  if (!m.son && m.T < 60'000 && m.dernierRm > 0) R = m.dernierRm;
  if (R <= 0) return kExportSansCadence;
  return R;
}

int ExporteAVI(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
               const std::string& chemin, TDonneesManquantes* manque) {
  if (d.Camera.CodecEnregistre < 0 || d.Camera.CodecEnregistre > 2) return kExportEchec;
  TExportAvi e(delais, sites, d, manque);
  Historique(d);
  if (const int r = MesureSon(e); r != kExportOk) return r;
  e.image.reset(new (std::nothrow) std::uint8_t[kTailleImage]);
  if (!e.image) return kExportEchec;
  if (const int r =
          MesureVideoAvi(delais, sites, d, e.minutes, e.octetsSon, e.image.get(), e.mesure, manque);
      r != kExportOk) {
    return r;
  }
  e.R = CadenceAvi(e.mesure);
  if (e.R <= 0) return static_cast<int>(e.R);
  if (d.Info) d.Info("Cr\xE9" "ation de l'AVI");
  if (const int r = OuvreAvi(e, chemin); r != kExportOk) return r;
  e.code.resize(kTailleCode);
  EcritIntroduction(e);
  EcritMinutes(e);
  return FermeAvi(e, chemin);
}

// ---- WMV ---------------------------------------------------------------------------------

std::vector<std::string> CommandeWMV(const std::string& dossier, std::int32_t codec,
                                     const std::string& chemin, std::int32_t cadence) {
  const std::string rate = std::to_string(cadence);
  if (codec == 2) {
    // A fine fixed quantizer: ffmpeg no longer takes "-sameq" (its option of the same
    // quantizer as the source, long removed), with which every H.264 export would fail.
    return {dossier + "ffmpeg", "-i", "film.h264", "-q:v", "2", "-r", rate, "-y", chemin};
  }
  return {dossier + "mencoder", "-o", chemin, "-oac", "lavc", "-lavcopts", "vcodec=wmv2",
          "-ovc", "lavc", "-lavcopts", "acodec=mp3", "-fps", rate,
          codec == 0 ? "film.mp4" : "film.mjpg"};
}

int ExporteWMV(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
               const std::string& chemin, std::string* absent, TDonneesManquantes* manque) {
  const std::int32_t codec = d.Camera.CodecEnregistre;
  const char* nom = codec == 0 ? "film.mp4" : codec == 1 ? "film.mjpg" : codec == 2 ? "film.h264" : nullptr;
  if (nom == nullptr) return -1;
  const std::vector<plat::dt::TDateTime> minutes = MinutesPeriode(Debut(d, false), Fin(d, false));
  Historique(d);
  double F = 0, D = 0;
  {
    plat::io::UniqueFd flux(::open(nom, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!flux.ok()) return -1;
    Interruption x;
    for (plat::dt::TDateTime m : minutes) {
      MinuteVideo v = LitVideo(delais, sites, d, m, x);
      if (x) {
        flux.Close();
        ::unlink(nom);
        return Incomplet(x, minutes, manque);
      }
      if (v.ok) {
        F += v.images;
        D += v.duree;
        const std::uint8_t* o = reinterpret_cast<const std::uint8_t*>(v.octets.data()) + 8;
        const std::int64_t S = static_cast<std::int64_t>(v.octets.size()) - 8;
        std::int64_t depuis = 0;
        if (codec == 2) {
          depuis = TOVH264_ChercheImageRef(o, static_cast<std::int32_t>(S), nullptr);
          if (depuis < 0) depuis = 0;
        } else if (codec == 0) {
          depuis = PremiereCleMpeg4(o, S, d.Camera.ALaVolee != 0);
        }
        if (!plat::io::WriteAll(flux.get(), o + depuis, static_cast<std::size_t>(S - depuis))) {
          flux.Close();
          ::unlink(nom);
          return -1;
        }
      }
      Avance(d);
    }
    if (!flux.Close()) {
      ::unlink(nom);
      return -1;
    }
  }
  if (F == 0) {
    ::unlink(nom);
    return kExportVide;
  }
  const std::int32_t cadence = D > 0 ? static_cast<std::int32_t>(F * 1000 / D) : 20;
  // The encoder writes beside the destination under a name of its own (with the format's
  // extension, which it goes by); the file takes its name only when the encoder succeeded and
  // wrote something, so a failed encoding leaves neither a half file nor a lost old one.
  const std::string destination = plat::paths::Local(chemin);
  const std::string provisoire =
      plat::text::Format("%s.%d-part.wmv", destination.c_str(), static_cast<int>(::getpid()));
  ::unlink(provisoire.c_str());
  const std::vector<std::string> argv = CommandeWMV(d.DossierProgramme, codec, provisoire, cadence);
  // What the encoder prints goes into the viewer's general log, not onto the terminal.
  plat::process::CapturedOutput console;
  const plat::process::StartResult r = plat::process::StartCapturing(argv, &console);
  const std::string encodeur = std::filesystem::path(argv[0]).filename().string();
  const auto journal = [&encodeur](std::string_view ligne) {
    EcritLogRedirorurazur(encodeur + " : " + std::string(ligne.substr(0, 300)), 0);
  };
  int resultat = -1;
  if (!r.ok) {
    if (absent != nullptr) *absent = argv[0];
  } else {
    while (true) {
      const int e = plat::process::Wait(r.pid, 100);
      console.Read(journal);
      if (e != -1 || ::kill(r.pid, 0) != 0) {
        resultat = e;
        break;
      }
      QCoreApplication::processEvents();
    }
    console.Finish(journal);
  }
  struct stat st;
  if (resultat == 0 && (::stat(provisoire.c_str(), &st) != 0 || st.st_size == 0)) resultat = -1;
  if (resultat == 0 && ::rename(provisoire.c_str(), destination.c_str()) != 0) resultat = -1;
  ::unlink(provisoire.c_str());
  ::unlink(nom);
  return resultat;
}
