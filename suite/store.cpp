#include "suite/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/image_backup.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/holiday.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/traces.h"

std::int32_t AttenteFichierGeneralMs = 500;

namespace {

constexpr const char* kTitreInitialisation = "Initialisation";

// The header line of the general file.
constexpr const char* kEnteteFichierGeneral =
    "orvaleKP9;adresse orvaleKP9;port orvaleKP9;Zone;Libell\xE9 cam\xE9ra;compression;"
    "cam\xE9ra active;double flux;pilotable;audio;chemin de stockage;identifiant;"
    "adresse ip cam\xE9ra;port http cam\xE9ra;login cam\xE9ra;mot de passe cam\xE9ra;"
    "num\xE9ro de voie;";

int Borne(std::int32_t nombre, int capacite) {
  if (nombre < 0) return 0;
  return nombre > capacite ? capacite : nombre;
}

std::uint32_t LitU32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// An id names something only when it is not 0; it names nothing when its lookup fails.
template <typename Index>
bool Perdu(std::uint32_t id, Index index) {
  return id != 0 && index(id) < 0;
}

// A list of fixed-size entries inside a packed record, reached through bytes (its fields
// may be unaligned).
struct TListe {
  unsigned char* Base;
  std::size_t Pas;
  int Nombre;

  unsigned char* Entree(int k) const { return Base + static_cast<std::size_t>(k) * Pas; }
  std::uint32_t U32(int k, std::size_t offset) const { return LitU32(Entree(k) + offset); }
  std::int32_t I32(int k, std::size_t offset) const {
    return static_cast<std::int32_t>(U32(k, offset));
  }
  void Efface(int k) const { std::memset(Entree(k), 0, Pas); }
  // Entries k + 1 .. Nombre - 1 move up one place; the last is cleared.
  void Retire(int k) const {
    std::memmove(Entree(k), Entree(k + 1), static_cast<std::size_t>(Nombre - k - 1) * Pas);
    Efface(Nombre - 1);
  }
};

template <typename R>
TListe Liste(R& record, std::size_t offset, std::size_t pas, int nombre) {
  return {reinterpret_cast<unsigned char*>(&record) + offset, pas, nombre};
}

// Removes every entry for which perdue(k) holds; the entry moved into a freed place is
// examined again. Returns the entries removed.
template <typename Perdue>
int RetireEntrees(const TListe& liste, Perdue perdue) {
  int retirees = 0;
  for (int k = 0; k < liste.Nombre;) {
    if (!perdue(k)) {
      ++k;
      continue;
    }
    liste.Retire(k);
    ++retirees;
  }
  return retirees;
}

// Packs a list: an empty place takes the following entries as long as a later entry is in
// use.
template <typename Vide, typename Utilisee>
void Tasse(const TListe& liste, Vide vide, Utilisee utilisee) {
  for (int k = 0; k < liste.Nombre; ++k) {
    while (vide(k)) {
      bool suite = false;
      for (int j = k + 1; j < liste.Nombre && !suite; ++j) suite = utilisee(j);
      if (!suite) break;
      liste.Retire(k);
    }
  }
}

std::int32_t Diminue(std::int32_t nombre, int fois) {
  const std::int32_t reste = nombre - fois;
  return reste > 0 ? reste : 0;
}

// The device of a list entry, -1 when it names none or its number goes past the device's
// count of inputs or outputs.
bool PeripheriqueIncorrect(std::uint32_t idPeripherique, std::int32_t numero, bool sorties) {
  const int p = IndexPeripherique(idPeripherique);
  if (p < 0) return true;
  const std::int32_t nombre = sorties ? TablePeripheriques.ParamPeripheriques[p].NbSorties
                                      : TablePeripheriques.ParamPeripheriques[p].NbEntrees;
  return numero > nombre;
}

// Corrections of each table group, in the order of the journal lines.
struct TCorrections {
  int Enregistreurs = 0;
  int Cameras = 0;
  int Utilisateurs = 0;
  int Alarmes = 0;
  int Monitorings = 0;
  int Destinataires = 0;
  int Plans = 0;
  int Caisses = 0;
  int Acces = 0;
  int Mesures = 0;
};

void ControleVoies(TCorrections& n) {
  for (int r = 0; r < Borne(TableEnregistreurs.NbEnregistreurs, kNbMaxEnregistreurs); ++r) {
    for (int v = 0; v < kNbMaxVoies; ++v) {
      if (!Perdu(TableEnregistreurs.ParamEnregistreurs[r].Voies[v], IndexCamera)) continue;
      TableEnregistreurs.ParamEnregistreurs[r].Voies[v] = 0;
      ++n.Enregistreurs;
    }
  }
}

void ControleEcrans(TCorrections& n) {
  for (int m = 0; m < Borne(TableMonitorings.NbMonitorings, kNbMaxMonitorings); ++m) {
    for (TParamEcran& ecran : TableMonitorings.ParamMonitorings[m].Ecrans) {
      for (TCelluleEcran& cellule : ecran.Cellules) {
        if (Perdu(cellule.IdEnregistreur, IndexEnregistreur)) {
          cellule.IdEnregistreur = 0;
          cellule.IdCamera = 0;
          ++n.Monitorings;
        }
        if (Perdu(cellule.IdCamera, IndexCamera)) {
          cellule.IdEnregistreur = 0;
          cellule.IdCamera = 0;
          ++n.Monitorings;
        }
        if (Perdu(cellule.IdPlan, IndexPlan)) {
          cellule.IdPlan = 0;
          ++n.Monitorings;
        }
      }
    }
  }
}

void ControleDroits(TCorrections& n) {
  for (int u = 0; u < Borne(TableUtilisateurs.NbUtilisateurs, kNbMaxUtilisateurs); ++u) {
    const TListe droits =
        Liste(TableUtilisateurs.ParamUtilisateurs[u], offsetof(TParamUtilisateur, DroitsCameras),
              sizeof(TDroitCamera), kNbMaxDroitsCameras);
    n.Utilisateurs += RetireEntrees(droits, [&](int k) {
      return Perdu(droits.U32(k, offsetof(TDroitCamera, IdCamera)), IndexCamera);
    });
  }
}

void ControleAlarmesExternes(TCorrections& n) {
  for (int c = 0; c < Borne(TableCameras.NbCameras, kNbMaxCameras); ++c) {
    TParamCamera& camera = TableCameras.ParamCameras[c];
    if (static_cast<std::int32_t>(camera.PeriphAlarme) <= 0) continue;
    if (!PeripheriqueIncorrect(camera.PeriphAlarme, camera.EntreeAlarme, false)) continue;
    camera.PeriphAlarme = 0;
    std::memset(camera.AdresseAlarme, 0, sizeof camera.AdresseAlarme);
    camera.EntreeAlarme = 1;
    camera.AlarmeSiFermee = 1;  // "Alarme si ferm\xE9e"
    ++n.Cameras;
  }
}

// Icons of device inputs or outputs: cleared when the device is gone or lacks the number.
int ControleIconesPeripheriques(const TListe& icones, std::int32_t& nombre, bool sorties) {
  constexpr std::size_t kId = offsetof(TIconeCommande, IdPeripherique);
  static_assert(offsetof(TIconeEtat, IdPeripherique) == kId);
  static_assert(offsetof(TIconeEtat, NumEntree) == offsetof(TIconeCommande, NumSortie));
  constexpr std::size_t kNumero = offsetof(TIconeCommande, NumSortie);
  int corrections = 0;
  for (int k = 0; k < icones.Nombre; ++k) {
    if (icones.I32(k, kId) <= 0) continue;
    if (!PeripheriqueIncorrect(icones.U32(k, kId), icones.I32(k, kNumero), sorties)) continue;
    icones.Efface(k);
    nombre = Diminue(nombre, 1);
    ++corrections;
  }
  Tasse(
      icones, [&](int k) { return icones.I32(k, kId) < 1; },
      [&](int k) { return icones.I32(k, kId) > 0; });
  nombre = 0;
  for (int k = 0; k < icones.Nombre; ++k) {
    if (icones.I32(k, kId) > 0) ++nombre;
  }
  return corrections;
}

void ControlePlans(TCorrections& n) {
  for (int p = 0; p < Borne(TablePlans.NbPlans, kNbMaxPlans); ++p) {
    TParamPlan& plan = TablePlans.ParamPlans[p];
    constexpr std::size_t kEnr = offsetof(TIconeCamera, IdEnregistreur);
    constexpr std::size_t kCam = offsetof(TIconeCamera, IdCamera);
    const TListe cameras =
        Liste(plan, offsetof(TParamPlan, Cameras), sizeof(TIconeCamera), kNbMaxIconesCameras);
    for (int k = 0; k < cameras.Nombre; ++k) {
      if (!Perdu(cameras.U32(k, kEnr), IndexEnregistreur) &&
          !Perdu(cameras.U32(k, kCam), IndexCamera)) {
        continue;
      }
      cameras.Efface(k);
      plan.NbCameras = Diminue(plan.NbCameras, 1);
      ++n.Plans;
    }
    Tasse(
        cameras, [&](int k) { return cameras.U32(k, kEnr) == 0 && cameras.U32(k, kCam) == 0; },
        [&](int k) { return cameras.I32(k, kCam) > 0; });
    std::int32_t icones = 0;
    for (int k = 0; k < cameras.Nombre; ++k) {
      if (cameras.I32(k, kCam) > 0) ++icones;
    }
    plan.NbCameras = icones;

    std::int32_t commandes = plan.NbCommandes;
    n.Plans += ControleIconesPeripheriques(
        Liste(plan, offsetof(TParamPlan, Commandes), sizeof(TIconeCommande), kNbMaxIconesCommandes),
        commandes, true);
    plan.NbCommandes = commandes;
    std::int32_t etats = plan.NbEtats;
    n.Plans += ControleIconesPeripheriques(
        Liste(plan, offsetof(TParamPlan, Etats), sizeof(TIconeEtat), kNbMaxIconesEtats), etats,
        false);
    plan.NbEtats = etats;
  }
}

void ControleDestinataires(TCorrections& n) {
  for (int d = 0; d < Borne(TableDestinataires.NbDestinataires, kNbMaxDestinataires); ++d) {
    TParamDestinataire& dest = TableDestinataires.ParamDestinataires[d];
    if (Perdu(dest.PeriphSortie, IndexPeripherique)) {
      dest.PeriphSortie = 0;
      dest.NoSortie = 0;
      dest.EtatSortie = 0;
      dest.DureeSortie = 2;
      ++n.Destinataires;
    }
    if (Perdu(dest.CameraPreset, IndexCamera)) {
      dest.CameraPreset = 0;
      dest.NoPreset = 0;
      dest.DureePreset = 5;
      ++n.Destinataires;
    }
  }
}

void ControleAlarmes(TCorrections& n) {
  for (int a = 0; a < Borne(TableAlarmes.NbAlarmes, kNbMaxAlarmes); ++a) {
    TParamAlarme& alarme = TableAlarmes.ParamAlarmes[a];
    const TListe cameras = Liste(alarme, offsetof(TParamAlarme, CamerasListe),
                                 sizeof(std::uint32_t), kNbMaxCamerasAlarme);
    int k = RetireEntrees(cameras, [&](int i) { return Perdu(cameras.U32(i, 0), IndexCamera); });
    alarme.NbCamerasListe = k > 0 ? Diminue(alarme.NbCamerasListe, k) : alarme.NbCamerasListe;
    n.Alarmes += k;

    const TListe entrees = Liste(alarme, offsetof(TParamAlarme, EntreesListe),
                                 sizeof(TEntreeAlarme), kNbMaxEntreesAlarme);
    k = RetireEntrees(entrees, [&](int i) {
      return Perdu(entrees.U32(i, offsetof(TEntreeAlarme, IdPeripherique)), IndexPeripherique);
    });
    alarme.NbEntreesListe = k > 0 ? Diminue(alarme.NbEntreesListe, k) : alarme.NbEntreesListe;
    n.Alarmes += k;

    const TListe destinataires = Liste(alarme, offsetof(TParamAlarme, DestinatairesListe),
                                       sizeof(std::uint32_t), kNbMaxDestinatairesAlarme);
    k = RetireEntrees(destinataires,
                      [&](int i) { return Perdu(destinataires.U32(i, 0), IndexDestinataire); });
    alarme.NbDestinatairesListe =
        k > 0 ? Diminue(alarme.NbDestinatairesListe, k) : alarme.NbDestinatairesListe;
    n.Alarmes += k;
  }
}

template <typename R>
int ControleListe10(R* table, std::int32_t nombre, int capacite) {
  int corrections = 0;
  for (int i = 0; i < Borne(nombre, capacite); ++i) {
    R& r = table[i];
    const TListe cameras =
        Liste(r, offsetof(R, Cameras), sizeof(std::uint32_t), kNbMaxCamerasListe);
    const int k =
        RetireEntrees(cameras, [&](int j) { return Perdu(cameras.U32(j, 0), IndexCamera); });
    if (k > 0) r.NbCameras = Diminue(r.NbCameras, k);
    corrections += k;
  }
  return corrections;
}

// The general file ----------------------------------------------------------------------

// One line of a text file without its line end (CR LF or LF); false at the end of the file.
bool LitLigne(std::FILE* fichier, std::string& ligne) {
  ligne.clear();
  int c;
  while ((c = std::fgetc(fichier)) != EOF && c != '\n') ligne.push_back(static_cast<char>(c));
  if (c == EOF && ligne.empty()) return false;
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  return true;
}

bool Ecrit(std::FILE* fichier, const std::string& texte) {
  return std::fwrite(texte.data(), 1, texte.size(), fichier) == texte.size();
}

std::string LigneCamera(const TParamCamera& c) {
  using plat::text::FieldText;
  // The password column is part of the shared format: outside programs read it.
  return plat::text::Format(
      "%.20s;%.20s;%d;%02d;%.20s;%d;%d;%d;%d;%d;%.200s;%d;%.40s;%d;%.20s;%.20s;%d;\r\n",
      TableEnregistreurs.LibelleEnregistreurGeneral.c_str(),
      TableEnregistreurs.AdresseEnregistreurGeneral.c_str(),
      TableEnregistreurs.PortVideoEnregistreurGeneral, c.Zone, FieldText(c.Libelle).c_str(),
      c.Compression, c.Active != 0, c.DoubleFlux != 0, c.Ptz != 0, c.Audio != 0,
      FieldText(c.RepStockage).c_str(), c.IdCamera, FieldText(c.AdresseIp).c_str(), c.PortHttp,
      FieldText(c.Login).c_str(), FieldText(c.MotDePasse).c_str(),
      VoieCamera(static_cast<std::uint32_t>(c.IdCamera)));
}

// Fills the work file: the lines of the other recorders, the header when the general file
// held nothing, then one line per camera of the saved camera file.
bool EcritFichierTravail(std::FILE* travail, const std::string& general) {
  bool ok = true;
  bool nonVide = false;
  if (std::FILE* source = std::fopen(general.c_str(), "rb")) {
    std::string ligne;
    while (LitLigne(source, ligne)) {
      if (!ligne.empty()) nonVide = true;
      const std::size_t p1 = ligne.find(';');
      const std::size_t p2 = p1 == std::string::npos ? p1 : ligne.find(';', p1 + 1);
      if (p2 == std::string::npos) continue;
      const std::string adresse = ligne.substr(p1 + 1, std::min<std::size_t>(p2 - p1 - 1, 20));
      if (adresse != TableEnregistreurs.AdresseEnregistreurGeneral)
        ok = Ecrit(travail, ligne + "\r\n") && ok;
    }
    // A general file that cannot be read through must not lose the other recorders' lines.
    if (std::ferror(source) != 0) ok = false;
    std::fclose(source);
  }
  if (!nonVide) ok = Ecrit(travail, std::string(kEnteteFichierGeneral) + "\r\n") && ok;

  if (std::FILE* cameras = std::fopen(CheminFichierDonnees("cameras_v1.dat").c_str(), "rb")) {
    static TParamCamera camera;  // 16 KB: kept off the stack
    while (std::fread(&camera, sizeof camera, 1, cameras) == 1) {
      ok = Ecrit(travail, LigneCamera(camera)) && ok;
    }
    std::fclose(cameras);
  }
  return std::fflush(travail) == 0 && ok;
}

// Copies the work file beside the general file and renames it over the general file, which
// keeps its previous content when any step fails (the two may be on different file
// systems).
bool RemplaceFichierGeneral(const std::string& travail, const std::string& general) {
  std::FILE* source = std::fopen(travail.c_str(), "rb");
  if (source == nullptr) return false;
  std::string temporaire = general + ".XXXXXX";
  const int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
  if (fd < 0) {
    std::fclose(source);
    return false;
  }
  // The list holds camera passwords.
  ::fchmod(fd, ModeFichierPrive(general));
  bool ok = true;
  char tampon[16384];
  std::size_t lu;
  while (ok && (lu = std::fread(tampon, 1, sizeof tampon, source)) > 0) {
    ok = EcritBloc(fd, tampon, lu);
  }
  ok = ok && std::ferror(source) == 0;
  std::fclose(source);
  ok = ok && ::fsync(fd) == 0;
  ok = ok && (AvantRemplacementFichier == nullptr || AvantRemplacementFichier(temporaire, general));
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporaire.c_str(), general.c_str()) == 0;
  if (!ok) ::unlink(temporaire.c_str());
  return ok;
}

// Refreshes this recorder's lines of the general file; false when the file could not be
// replaced.
bool ExporteFichierGeneral() {
  const std::string general = plat::paths::Local(TableEnregistreurs.CheminFichierGeneral);
  const std::string travail = CheminFichierDonnees("temp.csv");
  // Owner only, like the list it becomes (camera passwords); a work file left wider by an
  // older run is narrowed before anything is written to it.
  const int fd = ::open(travail.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  std::FILE* fichier = ::fdopen(fd, "wb");
  if (fichier == nullptr) {
    ::close(fd);
    ::unlink(travail.c_str());
    return false;
  }
  const bool ecrit = EcritFichierTravail(fichier, general);
  const bool ferme = std::fclose(fichier) == 0;
  const bool ok = ecrit && ferme && RemplaceFichierGeneral(travail, general);
  if (AttenteFichierGeneralMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(AttenteFichierGeneralMs));
  }
  ::unlink(travail.c_str());
  return ok;
}

struct TEtape {
  bool (*Fonction)();
  const char* Ligne;
  // The step that must have succeeded for this one to run (-1: none); when it failed, this
  // one fails without running.
  int Requiert = -1;
};

// Runs every step, even after a failure; one box lists the failed ones.
int ExecuteEtapes(const TEtape* etapes, std::size_t nombre, std::string& rapport) {
  int echecs = 0;
  std::vector<bool> reussies(nombre, false);
  for (std::size_t i = 0; i < nombre; ++i) {
    const int requise = etapes[i].Requiert;
    const bool permise = requise < 0 || reussies[static_cast<std::size_t>(requise)];
    if (permise && etapes[i].Fonction()) {
      reussies[i] = true;
      continue;
    }
    ++echecs;
    rapport += etapes[i].Ligne;
    rapport += "\r\n";
  }
  return echecs;
}

}  // namespace

bool InitialiseParametres() {
  ConfigModifiee = false;
  if (!ChargeTousParametres()) return false;
  if (!ControleIntegrite()) {
    SignaleMessage(
        "Des probl\xE8mes d'int\xE9grit\xE9 r\xE9"
        "ferentielle ont \xE9t\xE9 corrig\xE9s",
        "Int\xE9grit\xE9 r\xE9"
        "ferentielle",
        0, true);
  }
  RestaureActionsDifferees();
  return true;
}

bool ChargeTousParametres() {
  static const TEtape etapes[] = {
      {ChargeParametresCameras, "Erreur lors du chargement des param\xE8tres des Cam\xE9ras"},
      {ChargeParametresPeripheriques,
       "Erreur lors du chargement des param\xE8tres des P\xE9riph\xE9riques"},
      {ChargeParametresUtilisateurs,
       "Erreur lors du chargement des param\xE8tres des Utilisateurs"},
      {ChargeParametresFeries,
       "Erreur lors du chargement des param\xE8tres des jours f\xE9ri\xE9s"},
      {ChargeParametresEnregistreurs,
       "Erreur lors du chargement des param\xE8tres de l'Enregistreur"},
      {ChargeParametresTransmetteurs,
       "Erreur lors du chargement des param\xE8tres du Transmetteur d'alarmes"},
      {ChargeParametresAlarmes, "Erreur lors du chargement des param\xE8tres des Alarmes"},
      {ChargeParametresMonitoring, "Erreur lors du chargement des param\xE8tres du Monitoring"},
      {ChargeParametresPlans, "Erreur lors du chargement des param\xE8tres des Plans"},
      {ChargeParametresDestinataires,
       "Erreur lors du chargement des param\xE8tres des Destinataires alarmes"},
      {ChargeParametresCaisses, "Erreur lors du chargement des param\xE8tres des Points de vente"},
      {ChargeParametresAcces, "Erreur lors du chargement des param\xE8tres des Acc\xE8s"},
      {ChargeParametresMesures, "Erreur lors du chargement des param\xE8tres des Mesures"},
      {ChargeParametresTelecommandes,
       "Erreur lors du chargement des param\xE8tres des T\xE9l\xE9"
       "commande"},
      {SauveBackupImages,
       "Erreur lors du chargement des images de r\xE9"
       "f\xE9rences et vignettes"},
  };
  // A failed load is followed by the record files it could not open, so that the box
  // tells which file to put right.
  std::string rapport;
  int echecs = 0;
  for (const TEtape& etape : etapes) {
    const std::vector<TFichierInaccessible> avant = FichiersInaccessibles();
    if (etape.Fonction()) continue;
    ++echecs;
    rapport += etape.Ligne;
    rapport += "\r\n";
    for (const TFichierInaccessible& f : FichiersInaccessibles()) {
      const bool dejaVu = std::any_of(avant.begin(), avant.end(), [&](const auto& a) {
        return a.Chemin == f.Chemin && a.Erreur == f.Erreur;
      });
      if (!dejaVu) rapport += TexteFichierInaccessible(f.Chemin) + "\r\n";
    }
  }
  if (echecs == 0) return true;
  SignaleMessageAnsi(rapport, kTitreInitialisation, 0, true);
  return false;
}

bool ControleIntegrite() {
  TCorrections n;
  ControleVoies(n);
  ControleEcrans(n);
  ControleDroits(n);
  ControleAlarmesExternes(n);
  ControlePlans(n);
  ControleDestinataires(n);
  ControleAlarmes(n);
  n.Caisses = ControleListe10(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses);
  n.Acces = ControleListe10(TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces);
  n.Mesures = ControleListe10(TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures);

  const std::pair<const char*, int> compteurs[] = {
      {"Enregistreurs: ", n.Enregistreurs},
      {"Cam\xE9ras: ", n.Cameras},
      {"Utilisateurs: ", n.Utilisateurs},
      {"Alarmes: ", n.Alarmes},
      {"Monitorings: ", n.Monitorings},
      {"Destinataires: ", n.Destinataires},
      {"Plans: ", n.Plans},
      {"Points de vente: ", n.Caisses},
      {"Contr\xF4les d'acc\xE8s: ", n.Acces},
      {"Points de mesures: ", n.Mesures},
  };
  int total = 0;
  for (const auto& [texte, nombre] : compteurs) total += nombre;
  if (total == 0) return true;

  ConfigModifiee = true;
  EcritJournal(
      "Des probl\xE8mes d'int\xE9grit\xE9 r\xE9"
      "ferentielle ont \xE9t\xE9 corrig\xE9s");
  for (const auto& [texte, nombre] : compteurs) {
    if (nombre > 0) EcritJournalAnsi(texte + std::to_string(nombre) + " correction(s)");
  }
  return false;
}

TResultatSauvegarde SauveTousParametres() {
  if (!Dossiers.AdministrateurConnecte) return TResultatSauvegarde::SansAdministrateur;
  constexpr int kEtapeCameras = 1;
  EcritJournal("Sauvegarde de la configuration");
  static const TEtape etapes[] = {
      {SauveParametresEnregistreurs, "sauvegarde enregistreur: erreur"},
      {SauveParametresCameras, "sauvegarde cameras: erreur"},
      {SauveParametresPeripheriques, "sauvegarde peripheriques: erreur"},
      {SauveParametresUtilisateurs, "sauvegarde utilisateurs: erreur"},
      {SauveParametresFeries, "sauvegarde feries: erreur"},
      {SauveParametresMonitorings, "sauvegarde monitorings: erreur"},
      {SauveParametresPlans, "sauvegarde plans: erreur"},
      {SauveParametresDestinataires, "sauvegarde destinataires: erreur"},
      {SauveParametresTransmetteurs, "sauvegarde transmetteurs: erreur"},
      {SauveParametresAlarmes, "sauvegarde alarmes: erreur"},
      {SauveParametresCaisses, "sauvegarde caisses: erreur"},
      {SauveParametresAcces, "sauvegarde acc\xE8s: erreur"},
      {SauveParametresMesures, "sauvegarde mesures: erreur"},
      {SauveParametresTelecommandes,
       "sauvegarde t\xE9l\xE9"
       "commandes: erreur"},
      // The folder actions name the cameras' storage folders: committed without the camera
      // records that call for them, a rename would move a folder that the cameras still
      // record into. They stay pending for the next save.
      {ValideActionsDifferees,
       "sauvegarde actions diff\xE9r\xE9"
       "es: erreur",
       kEtapeCameras},
  };
  std::string rapport;
  int echecs = ExecuteEtapes(etapes, std::size(etapes), rapport);
  if (!TableEnregistreurs.CheminFichierGeneral.empty() && !ExporteFichierGeneral()) {
    ++echecs;
    rapport += "Fichier g\xE9n\xE9ral multi-orvale INACCESSIBLE\r\n";
  }
  if (echecs == 0) return TResultatSauvegarde::Sauvegardee;
  SignaleMessageAnsi(rapport, kTitreInitialisation, 0, true);
  return TResultatSauvegarde::Echec;
}
