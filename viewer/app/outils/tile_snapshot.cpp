/*
 * Writes the picture of the selected tile to a JPEG file. The live entry and the playback button
 * each build a default name, then call the same routine, which finds its tile in
 * SelectionTuile.TuileSelectionnee rather than in an argument. There the picture goes from a
 * QImage to a BMP file, is read back, encoded in memory and written to the chosen path. Channel
 * fields are copied under the channel lock and the lock is released before a dialog opens, so a
 * waiting operator does not hold up the channel.
 */
#include "viewer/app/outils/tile_snapshot.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/records/user.h"
#include "viewer/app/commandes/bmp_jpeg.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/session/session.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_picture.h"

namespace dlg = plat::dialogs;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

// The two functions answer a cancel differently: the input box falls back on the default name, so
// the saving goes on, while the save dialog returns an empty string, which EnregistrePhoto takes
// as the end of the operation.
TDialoguesPhoto DialoguesPhoto() {
  return {
      .DemandeNom =
          [](QWidget* owner, const std::string& defaut) {
            bool ok = false;
            const QString texte =
                QInputDialog::getText(owner, ToQString("Nom du fichier"),
                                      ToQString("Veuillez renseigner un nom de fichier"),
                                      QLineEdit::Normal, ToQString(defaut), &ok);
            return ok ? FromQString(texte) : defaut;
          },
      .ChoixFichier =
          [](QWidget* owner, const std::string& dossier, const std::string& nom) {
            QFileDialog dialogue(owner);
            dialogue.setObjectName("SaveDialog1");
            dialogue.setAcceptMode(QFileDialog::AcceptSave);
            dialogue.setNameFilter(QStringLiteral("Images (*.jpg)"));
            dialogue.setDefaultSuffix(QStringLiteral("jpg"));
            dlg::SpeakProgramLanguage(dialogue);
            dialogue.setDirectory(ToQString(plat::paths::Local(dossier)));
            dialogue.selectFile(ToQString(nom));
            if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
              return std::string();
            return FromQString(dialogue.selectedFiles().first());
          },
  };
}

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// False means only that the file could not be opened. An empty file gives true with no bytes,
// hence the caller's separate test of empty().
bool LitFichier(const std::string& chemin, std::vector<std::uint8_t>& octets) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return false;
  octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// The length test comes first because n - 4 would wrap around on a shorter string. "a.JPG" (5
// characters) is kept, ".jpg" (4) becomes ".jpg.jpg" and "a.jpeg" becomes "a.jpeg.jpg".
std::string AvecExtensionJpg(const std::string& chemin) {
  const std::size_t n = chemin.size();
  if (n >= 5 && chemin[n - 4] == '.' && (chemin[n - 3] == 'j' || chemin[n - 3] == 'J') &&
      (chemin[n - 2] == 'p' || chemin[n - 2] == 'P') &&
      (chemin[n - 1] == 'g' || chemin[n - 1] == 'G')) {
    return chemin;
  }
  return chemin + ".jpg";
}

std::string NomPhotoLive(const std::string& camera, double maintenant) {
  return Format("%.30s %.40s.jpg", camera.c_str(), plat::dt::FormatPicture(maintenant).c_str());
}

// The tile and its picture control are checked before the name is asked, so the operator is not
// questioned for a picture that cannot be taken. True requires that every byte was written and
// that the file closed without error.
bool EnregistrePhoto(TLecteurPrincipale& f, const std::string& nomDefaut, bool historique) {
  const TProprietaires& p = f.Proprietaires();
  // 1.
  const int t = SelectionTuile.TuileSelectionnee;
  if (t < 0 || t >= p.Sites.NbTuiles || t >= kNbTuilesMax) return false;
  // Stays at -1 when the channel lock is not obtained, and both display modes below refuse that
  // value.
  std::int32_t emplacement = -1;
  std::string camera;
  if (p.Voies.Verrou(t) == 0) {
    emplacement = p.Voies[t].EmplacementAffichage;
    camera = FieldText(p.Voies[t].NomCamera, 20);
    p.Voies.Libere(t);
  }
  // 2.
  TImageTuile* image = nullptr;
  // The picture control is looked up by display place, not by tile number. In DirectX mode the
  // control is found by its name, numbered from 1: place 0 is QSDirectXH264_1.
  if (EtatIncrustations.ModeDirectX == 0) {
    image = emplacement >= 0 && emplacement < kNbTuilesMax ? ImageTuile(emplacement) : nullptr;
    if (image == nullptr || !image->isVisible()) return false;
  } else if (emplacement < 0 || emplacement >= kNbTuilesMax ||
             f.findChild<QWidget*>(QString::fromLatin1(
                 Format("QSDirectXH264_%d", emplacement + 1).c_str())) == nullptr) {
    return false;
  }
  // 3.
  std::string chemin;
  if (Etat.ExportForce != 0) {
    const std::string nom = f.Modules().Photo.DemandeNom(&f, nomDefaut);
    chemin = Format("%.200s\\%.100s", Etat.RepExportForce, nom.c_str());
  } else {
    const std::string choisi =
        f.Modules().Photo.ChoixFichier(&f, Dossiers.RepExe, Format("%.100s", nomDefaut.c_str()));
    if (choisi.empty()) return false;
    chemin = Format("%.300s", choisi.c_str());
  }
  // 4.
  chemin = AvecExtensionJpg(chemin);
  // 5. The picture goes through a BMP file of the current folder.
  const std::string temporaire = "./tmp.bmp";
  QImage picture;
  if (EtatIncrustations.ModeDirectX == 0) {
    // image cannot be null here: step 2 returned in that case. With DirectX the module receives
    // the tile number instead, and if the module is not set the picture stays null and the next
    // test ends the routine.
    picture = image->Picture();
  } else if (f.Modules().PhotoDirectX) {
    picture = f.Modules().PhotoDirectX(t);
  }
  if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB888).save(
                              QString::fromStdString(temporaire), "BMP")) {
    return false;
  }
  // 6.
  std::vector<std::uint8_t> bmp;
  if (!LitFichier(temporaire, bmp) || bmp.empty()) return false;
  // The BMP's size is the first guess for the room needed. It fails for tiny pictures: a 2 x 2
  // picture at 3 bytes per pixel makes a BMP of 54 + 2 x 8 = 70 bytes, less than the headers of a
  // JPEG.
  std::vector<std::uint8_t> jpeg(bmp.size());
  std::int32_t longueur = 0;
  if (ConvertitBmpEnJpeg(bmp.data(), static_cast<std::int32_t>(bmp.size()), jpeg.data(), longueur,
                         static_cast<std::int32_t>(jpeg.size())) != 0) {
    return false;
  }
  // A picture whose JPEG outgrows its BMP (a very small one) is encoded again with room
  // enough, rather than written from a buffer the encoder did not fill.
  if (static_cast<std::size_t>(longueur) > jpeg.size()) {
    jpeg.resize(static_cast<std::size_t>(longueur));
    if (ConvertitBmpEnJpeg(bmp.data(), static_cast<std::int32_t>(bmp.size()), jpeg.data(),
                           longueur, static_cast<std::int32_t>(jpeg.size())) != 0 ||
        static_cast<std::size_t>(longueur) > jpeg.size()) {
      return false;
    }
  }
  bool ecrit = false;
  if (std::FILE* sortie = std::fopen(plat::paths::Local(chemin).c_str(), "wb")) {
    ecrit = std::fwrite(jpeg.data(), 1, static_cast<std::size_t>(longueur), sortie) ==
            static_cast<std::size_t>(longueur);
    // fclose stands on the left of && so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    ecrit = std::fclose(sortie) == 0 && ecrit;
  }
  // 7.
  if (historique) {
    // The time in the history line is the playback cursor's, not the clock's: hour 9, minute 5,
    // second 7 gives "09:05:07".
    const TCurseurMagneto& c = p.Lecture.CurseurMagneto;
    EcritHistorique(
        "Enregistrement Photo Magn\xE9to", 'V', NomUtilisateurCourant(p.Sites).c_str(), 1,
        camera.c_str(),
        Format("le %.20s \xE0 %02d:%02d:%02d", c.Date, c.Heure, c.Minute, c.Seconde).c_str());
  }
  // 8.
  if (ecrit) dlg::ShowMessage("La photo est enregistr\xE9" "e", kCaption, dlg::MB_OK);
  return ecrit;
}

void EnregistrePhotoLive(TLecteurPrincipale& f, int t) {
  const TProprietaires& p = f.Proprietaires();
  if (t < 0 || t >= p.Sites.NbTuiles || t >= kNbTuilesMax) return;
  std::int32_t idCamera = -1;
  std::string camera;
  if (p.Voies.Verrou(t) == 0) {
    idCamera = p.Voies[t].IdCamera;
    camera = FieldText(p.Voies[t].NomCamera, 20);
    p.Voies.Libere(t);
  }
  // An empty name covers both a tile without a camera and a lock that was not obtained.
  if (camera.empty()) return;
  // An anonymous connection needs no rights entry. Any other session needs an entry for this
  // camera with Enregistrement set; having no entry counts as a refusal.
  bool droit = p.Sites.ConnexionAnonyme != 0;
  if (!droit) {
    const TDroitCamera* d = DroitCameraUtilisateur(p.Sites, idCamera);
    droit = d != nullptr && d->Enregistrement != 0;
  }
  if (!droit) return;
  // Must precede EnregistrePhoto, which works on the selection; the tile stays selected
  // afterwards.
  SelectionTuile.TuileSelectionnee = t;
  p.JeuTuiles.PhotoEnCours = 1;
  // The false flag leaves out the playback history line; the monitoring line below takes its
  // place.
  EnregistrePhoto(f, NomPhotoLive(camera, plat::dt::Now()), false);
  EcritHistorique("Enregistrement Photo Monitoring", 'V', NomUtilisateurCourant(p.Sites).c_str(), 1,
                  camera.c_str(), "");
  p.JeuTuiles.PhotoEnCours = 0;
}

// The range test here only protects the lock call. With no valid selection the camera name stays
// empty and EnregistrePhoto itself refuses the tile. The time is joined with dashes because
// Windows does not accept a colon in a file name.
void BoutonPhotoClick(TLecteurPrincipale& f) {
  const TProprietaires& p = f.Proprietaires();
  const int t = SelectionTuile.TuileSelectionnee;
  std::string camera;
  if (t >= 0 && t < kNbTuilesMax && p.Voies.Verrou(t) == 0) {
    camera = FieldText(p.Voies[t].NomCamera, 20);
    p.Voies.Libere(t);
  }
  const TCurseurMagneto& c = p.Lecture.CurseurMagneto;
  EnregistrePhoto(f,
                  Format("%.20s %.20s %02d-%02d-%02d.jpg", camera.c_str(), c.Date, c.Heure,
                         c.Minute, c.Seconde),
                  true);
}
