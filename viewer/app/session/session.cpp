/*
 * Identifies the operator and turns the answer into rights held in Session and the site model. A
 * local login walks the users file record by record, decoding each one into the site model's
 * current user. A remote login sends the name and password over TCP and hands the rights found in
 * the reply to AppliqueDroitsZones, while a zone client gets the same flags from its command line.
 * System error numbers are kept on the way, so that an unreadable file can be told from a missing,
 * empty or refusing one.
 */
#include "viewer/app/session/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/net/tcp_client.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/passwords.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/recorder_protocol.h"

using plat::text::Format;

TSessionViewer Session;
static const TInscriptionEtat InscriptionSession{Session};

namespace {

// The length is bounded by the field size because a full field may have no terminating zero; a
// plain string conversion would then run into the next field.
std::string Champ(const char* champ, std::size_t taille) {
  return std::string(champ, strnlen(champ, taille));
}

// A users file opened for reading whole records; a failed open or a read error (a folder at
// that path reads as an error) is told apart from the end of the file.
class FichierUtilisateurs {
 public:
  explicit FichierUtilisateurs(const std::string& chemin)
      : fd_(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC)) {
    // errno is saved at once, before another system call can overwrite it.
    if (!fd_.ok()) erreur_ = errno;
  }
  bool Ouvert() const { return fd_.ok(); }
  // One whole record; false at the end, on a short record or an error.
  bool Lit(TParamUtilisateur& u) {
    if (!fd_.ok()) return false;
    bool err = false;
    const std::size_t n = plat::io::ReadFull(fd_.get(), &u, sizeof u, &err);
    // The first error is the one kept, and EIO stands in when errno holds nothing, so a failed
    // read can't leave Erreur() at 0 and pass for the end of the file.
    if (err && erreur_ == 0) erreur_ = errno != 0 ? errno : EIO;
    return n == sizeof u && !err;
  }
  int Erreur() const { return erreur_; }

 private:
  plat::io::UniqueFd fd_;
  int erreur_ = 0;
};

}  // namespace

std::string NomUtilisateurCourant(const TModeleSites& sites) {
  // Zone mode is exempt from the anonymous rule: there the login is returned even when
  // ConnexionAnonyme is set.
  if (sites.ConnexionAnonyme != 0 && sites.ModeZones == 0) return {};
  return Champ(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login).substr(0, 50);
}

bool EstAdresseEnregistreurLocale(const TModeleSites& sites) {
  if (std::strcmp(sites.AdresseEnregistreur, AdressesMachine.AdresseLocale) == 0) return true;
  if (std::strcmp(sites.AdresseEnregistreur, "127.0.0.1") == 0) return true;
  // The loop is bounded by the table's capacity as well as by the count, so a count larger than
  // the table can't read past its end.
  for (int i = 0; i < AdressesMachine.NbAdressesLocales && i < kNbMaxAdressesLocales; ++i) {
    if (std::strcmp(sites.AdresseEnregistreur, AdressesMachine.AdressesLocales[i]) == 0)
      return true;
  }
  return false;
}

bool EstAdresseServeurAlarmesLocale(const char* adresse) {
  if (adresse == nullptr) return false;
  if (std::strcmp(adresse, AdressesMachine.AdresseLocale) == 0) return true;
  for (int i = 0; i < AdressesMachine.NbAdressesLocales && i < kNbMaxAdressesLocales; ++i) {
    if (std::strcmp(adresse, AdressesMachine.AdressesLocales[i]) == 0) return true;
  }
  return false;
}

std::string CheminFichierUtilisateurs() {
  return plat::paths::Local(
      Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), "utilisateurs_v1.dat"));
}

TEtatFichierUtilisateurs EtatFichierUtilisateurs(const std::string& chemin, int* erreur) {
  auto illisible = [&](int e) {
    if (erreur != nullptr) *erreur = e;
    return TEtatFichierUtilisateurs::Illisible;
  };
  int err = 0;
  plat::io::UniqueFd fd(plat::io::OpenExisting(chemin.c_str(), O_RDONLY, &err));
  // A failed open that leaves err at 0 is taken as a missing file; a non-zero err means the file
  // is there but refused.
  if (!fd.ok()) return err == 0 ? TEtatFichierUtilisateurs::Absent : illisible(err);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return illisible(errno);
  // Opening a folder read-only succeeds on Linux, so the type has to be checked here before the
  // size is trusted to mean anything.
  if (!S_ISREG(st.st_mode)) return illisible(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (st.st_size < 1) return TEtatFichierUtilisateurs::Vide;
  char octet = 0;
  // One byte is really read because a successful open and stat don't prove that the contents can
  // be.
  const ssize_t n = ::read(fd.get(), &octet, 1);
  if (n < 0) return illisible(errno);
  // A file emptied since the stat is an empty file.
  return n == 0 ? TEtatFichierUtilisateurs::Vide : TEtatFichierUtilisateurs::Present;
}

std::string MessageFichierUtilisateursIllisible(const std::string& chemin) {
  return Format(
      "Le fichier des utilisateurs ne peut pas \xEAtre lu :\r\n%.250s\r\n"
      "Aucune session n'est ouverte.",
      chemin.c_str());
}

bool ChercheLoginAutomatique(const std::string& chemin, TParamUtilisateur& utilisateur) {
  FichierUtilisateurs f(chemin);
  // Records are read straight into the caller's object, so on success it already holds the
  // matching user, with the password still scrambled.
  while (f.Lit(utilisateur)) {
    if (utilisateur.LoginAutomatique != 0) return true;
  }
  return false;
}

std::vector<std::string> LoginsUtilisateurs(const std::string& chemin, bool& ouvert) {
  std::vector<std::string> logins;
  FichierUtilisateurs f(chemin);
  ouvert = f.Ouvert();
  TParamUtilisateur u;
  while (f.Lit(u)) logins.push_back(Champ(u.Login, sizeof u.Login).substr(0, 20));
  // An error partway through also clears ouvert, though the logins read before it are still
  // returned; callers must test ouvert before taking the list as complete.
  if (f.Erreur() != 0) ouvert = false;
  return logins;
}

TResultatIdentification IdentifieUtilisateurLocal(TModeleSites& sites, const std::string& chemin,
                                                  const std::string& nom,
                                                  const std::string& motDePasse, int* erreur) {
  FichierUtilisateurs f(chemin);
  auto illisible = [&] {
    if (erreur != nullptr) *erreur = f.Erreur();
    return TResultatIdentification::FichierIllisible;
  };
  if (!f.Ouvert()) return illisible();
  // Only the name is cut before comparing. The password is compared whole, so one longer than the
  // record's field can't match.
  const std::string nom30 = nom.substr(0, 30);
  bool premier = true;
  while (f.Lit(sites.UtilisateurCourant)) {
    premier = false;
    // Source and destination are the same buffer, so after a match the current user holds the
    // clear password.
    DechiffreMotDePasse(sites.UtilisateurCourant.MotDePasse, sites.UtilisateurCourant.MotDePasse);
    if (Champ(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login) == nom30 &&
        Champ(sites.UtilisateurCourant.MotDePasse, sizeof sites.UtilisateurCourant.MotDePasse) ==
            motDePasse) {
      return TResultatIdentification::Reussie;
    }
  }
  // A file that opens but whose very first read fails (a folder at that path) was never read.
  if (premier && f.Erreur() != 0) return illisible();
  return TResultatIdentification::Refusee;
}

void AppliqueDroitsZones(TModeleSites& sites, std::uint64_t droits, std::string_view cameras) {
  // For example, droits 5 (binary 101) gives live view and pan-tilt-zoom but no playback.
  sites.DroitLiveZones = (droits & 1) != 0 ? 1 : 0;
  sites.DroitMagnetoZones = (droits & 2) != 0 ? 1 : 0;
  Session.DroitPtzZones = (droits & 4) != 0 ? 1 : 0;
  for (std::size_t i = 0; i < cameras.size() && i < 48; ++i) {
    // The first character other than '0' or '1' ends the flags: "10x1" sets entry 0 to 1 and entry
    // 1 to 0, and leaves entry 2 onwards alone.
    if (cameras[i] != '0' && cameras[i] != '1') break;
    sites.AutorisationsZones[i] = cameras[i] == '1' ? 1 : 0;
  }
}

TResultatIdentification IdentifieServeurDroits(TModeleSites& sites, const std::string& login,
                                               const std::string& motDePasse) {
  // The login and password are stored before the connection is tried, so they stay in the current
  // user even when the login fails. The copies are cut to 20 characters, but the server is sent
  // the full texts.
  CopieTexte(sites.UtilisateurCourant.Login, std::string_view(login).substr(0, 20));
  CopieTexte(sites.UtilisateurCourant.MotDePasse, std::string_view(motDePasse).substr(0, 20));
  const int attente = Session.ParametresServeurDroits.AttenteMs;
  plat::net::TcpClient c;
  if (!c.Connect(sites.AdresseServeurDroits, Session.ParametresServeurDroits.Port, attente)) {
    return TResultatIdentification::Injoignable;
  }
  if (!c.SendAll(protocole::LoginServeurDroits(login, motDePasse), attente) ||
      !c.WaitReadable(attente)) {
    return TResultatIdentification::Injoignable;
  }
  // Each chunk is searched on its own: rights split over two chunks are not recognised.
  char tampon[100];
  // premier stays true only for the first receive; it separates a server that never answered from
  // one that answered without granting rights. The loop ends on recognised rights or on a receive
  // that brings no data.
  for (bool premier = true;; premier = false) {
    const std::int64_t n = c.Receive(tampon, sizeof tampon, attente);
    // A server that closes before saying anything was silent; after a reply, a refusal.
    if (n <= 0)
      return premier ? TResultatIdentification::Injoignable : TResultatIdentification::Refusee;
    // A chunk without a valid "user=" part (no at sign, a number of more than 20 digits or
    // past 64 bits) grants nothing.
    if (const auto r = protocole::LitReponseDroits(std::string_view(tampon, static_cast<std::size_t>(n)))) {
      AppliqueDroitsZones(sites, r->droits, r->cameras);
      return TResultatIdentification::Reussie;
    }
  }
}

void LitDroitsZoneClient(TModeleSites& sites, std::int32_t masque, const char* droits) {
  sites.DroitLiveZones = (masque & 1) != 0 ? 1 : 0;
  sites.DroitMagnetoZones = (masque & 2) != 0 ? 1 : 0;
  Session.DroitPtzZones = (masque & 4) != 0 ? 1 : 0;
  // With no flag text the three global rights above are still set and the per-camera entries keep
  // their values.
  if (droits == nullptr) return;
  for (int i = 0; i < 48 && droits[i] != '\0'; ++i) {
    if (droits[i] != '0' && droits[i] != '1') break;
    sites.AutorisationsZones[i] = droits[i] == '1' ? 1 : 0;
  }
}
