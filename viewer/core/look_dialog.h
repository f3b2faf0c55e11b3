// The look of the operator programs: the look file "redirorurazur.lck" of the data folder,
// the viewer's look values, and the look dialog TDSkins that edits the file, resets it to the
// defaults and exports or imports it with its logo on a removable drive.
//
// The look file is twelve lines of code page 1252 text, each ended by CR LF: colours as
// signed decimal numbers (the platform's 0x00BBGGRR values), texts with at most 100
// characters:
//    1 title-bar colour              7 button gradient, first colour
//    2 background colour             8 button gradient, second colour
//    3 application name              9 button gradient under the mouse, first colour
//    4 logo picture file (DONNEES)  10 button gradient under the mouse, second colour
//    5 banner colour                11 colour of the settings screens
//    6 title-bar colour in alarm    12 colour of the settings groups
//
// The viewer's look values are one object (TLookViewer), one member per line. The four that the
// settings program also reads under the same name and type (title bar, background, logo, banner)
// are the ones declared in suite/look.h: one definition serves both programs.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "suite/controls/qs_bouton.h"  // TColor
#include "suite/look.h"  // LookCouleurTitre, LookCouleurFond, LookLogo, LookCouleurBandeau

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// Look values of lines 3 and 6 to 12 (lines 1, 2, 4 and 5: suite/look.h), with
// the flag the dialog leaves for its caller; one per process.
struct TLookViewer {
  std::string LookNomApplication = "orvaleKP9";
  std::int32_t LookCouleurAlarme = 255;
  std::int32_t LookBoutonFrom = 8421504;
  std::int32_t LookBoutonTo = 12632256;
  std::int32_t LookBoutonSurvolFrom = 2396927;
  std::int32_t LookBoutonSurvolTo = 12582911;
  std::int32_t LookZorovidi = 0;         // 0 in the viewer until the look dialog reads it
  std::int32_t LookZorovidiGroupes = 0;  // same
  // Set by "Appliquer", cleared by "Annuler" (and when the dialog is created); the caller
  // reads it after the modal dialog.
  std::int32_t LookApplique = 0;
};
extern TLookViewer LookViewer;

// The twelve values of the look file, in line order.
struct TLook {
  std::int32_t CouleurTitre = 2476028;
  std::int32_t CouleurFond = 16777215;
  std::string Nom = "orvaleKP9";
  std::string Logo;
  std::int32_t CouleurBandeau = 4019795;
  std::int32_t CouleurAlarme = 255;
  std::int32_t BoutonFrom = 8421504;
  std::int32_t BoutonTo = 12632256;
  std::int32_t BoutonSurvolFrom = 2396927;
  std::int32_t BoutonSurvolTo = 12582911;
  std::int32_t Zorovidi = 12632256;
  std::int32_t ZorovidiGroupes = 8421504;
  bool operator==(const TLook&) const = default;
};
inline constexpr int kNbLignesLook = 12;
inline constexpr std::size_t kLongueurTexteLook = 100;

// The start-up of the viewer: the look values of lines 1 to 10 take the defaults (lines 11
// and 12 are left alone).
void LookValeursParDefaut();
// The twelve look values as a record, and back.
TLook LookCourant();
void AffecteLook(const TLook& look);

// Local path of the look file: "%.200s\redirorurazur.lck" in the data folder.
std::string CheminFichierLook();
// Reads lines 1 to nbLignes of a look file into look (lines missing from the file keep
// their value). A line ends at LF (a CR before it is dropped too), whatever its length;
// colours are decimal integers (leading blanks and one sign, up to the first non-digit, 0
// without digits); texts are cut to 100 characters. Returns the number of lines read, -1
// when the file cannot be opened.
int LitFichierLook(const std::string& cheminLocal, TLook& look, int nbLignes = kNbLignesLook);
// The file's bytes: the twelve lines, each ended by CR LF. A line end inside a text would
// shift every later line, so CR and LF in texts become blanks.
std::string TexteFichierLook(const TLook& look);
// Writes the twelve lines through a work file renamed over the look file, so that a failed
// write leaves the file as it was. False when the file could not be written.
bool EcritFichierLook(const std::string& cheminLocal, const TLook& look);
// The logo name as "Appliquer" stores it: 1 to 95 characters not ending in ".bmp" (any case)
// get ".bmp" appended.
std::string NomLogoStocke(const std::string& logo);
// A logo is a file of the data folder: a plain name, no folder part, no drive, not "." or
// "..". Only such names are copied to or from a drive.
bool NomLogoSimple(const std::string& logo);
// Copies a file through a work file in the target's folder renamed over the target: the
// target is replaced whole or left as it was. False when the source cannot be read or the
// target written.
bool CopieFichierRemplace(const std::string& sourceLocale, const std::string& cibleLocale);

// A removable drive offered for export and import: the letter its entry shows, its volume
// label and the folder where it is mounted.
struct TDisqueAmovible {
  char Lettre = 'C';
  std::string Label;    // code page 1252, at most 100 characters shown
  std::string Dossier;  // local folder
};
using TDetecteurDisques = std::function<std::vector<TDisqueAmovible>()>;
// The removable drives of this machine: every mounted file system whose block device (or
// the disk it is a partition of) has "1" in <racineSysBlock>/<disk>/removable and whose
// mount folder answers statvfs, lettered from C to Z in mount order; the label is the last
// component of the mount folder (the desktop mounts removable media under their label).
std::vector<TDisqueAmovible> DisquesAmoviblesLinux(
    const std::string& fichierMounts = "/proc/mounts",
    const std::string& racineSysBlock = "/sys/block");

// A colour swatch of the look dialog: a filled rectangle; a release of any mouse button over
// it calls OnMouseUp.
class TShapeCouleur : public QWidget {
 public:
  explicit TShapeCouleur(QWidget* parent = nullptr);
  TColor Couleur() const { return couleur_; }
  void SetCouleur(TColor couleur);
  std::function<void(TShapeCouleur* Sender)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor couleur_ = 0;
};

// The platform's colour dialog as the look dialog uses it (full open, any colour): Execute
// opens it with Color and, when confirmed, leaves the choice in Color and returns true.
// Executeur replaces the interactive dialog (tests).
struct TColorDialog {
  TColor Color = 0;
  std::function<bool(TColor& couleur)> Executeur;
  bool Execute(QWidget* parent);
};

class TDSkins : public plat::Form {
  Q_OBJECT

 public:
  // detecteur lists the removable drives; empty: the machine's (DisquesAmoviblesLinux).
  explicit TDSkins(QWidget* owner, TDetecteurDisques detecteur = {});

  // Swatches, in line order.
  TShapeCouleur* CouleurTitre;
  TShapeCouleur* CouleurFond;
  TShapeCouleur* CouleurBandeau;
  TShapeCouleur* CouleurAlarme;
  TShapeCouleur* CouleurBoutonFrom;
  TShapeCouleur* CouleurBoutonTo;
  TShapeCouleur* CouleurBoutonSurvolFrom;
  TShapeCouleur* CouleurBoutonSurvolTo;
  TShapeCouleur* CouleurZorovidi;
  TShapeCouleur* CouleurZorovidiGroupes;
  QLineEdit* Nom;
  QLineEdit* Logo;
  QGroupBox* GroupeImportExport;
  QComboBox* ListeDrives;
  TQSBouton* BoutonActualiser;
  TQSBouton* BoutonExport;
  TQSBouton* BoutonImport;
  TQSBouton* BoutonDefaut;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;
  TColorDialog ColorDialog1;

  // The working copy: the values the controls show.
  TLook Edition() const;
  // The drives behind the entries of ListeDrives, in list order.
  const std::vector<TDisqueAmovible>& Disques() const { return disques_; }

  void CouleurTitreMouseUp(TShapeCouleur* Sender);
  void CouleurFondMouseUp(TShapeCouleur* Sender);
  void CouleurBandeauMouseUp(TShapeCouleur* Sender);
  void CouleurAlarmeMouseUp(TShapeCouleur* Sender);
  void CouleurBoutonFromMouseUp(TShapeCouleur* Sender);
  void CouleurBoutonToMouseUp(TShapeCouleur* Sender);
  void CouleurBoutonSurvolFromMouseUp(TShapeCouleur* Sender);
  void CouleurBoutonSurvolToMouseUp(TShapeCouleur* Sender);
  void CouleurZorovidiMouseUp(TShapeCouleur* Sender);
  void CouleurZorovidiGroupesMouseUp(TShapeCouleur* Sender);
  void BoutonDefautClick(QWidget* Sender);
  void BoutonOKClick(QWidget* Sender);
  void BoutonAnnulerClick(QWidget* Sender);
  void BoutonExportClick(QWidget* Sender);
  void BoutonImportClick(QWidget* Sender);
  void BoutonActualiserClick(QWidget* Sender);

 protected:
  void FormCreate() override;

 private:
  void RemplitListeDisques();
  void ChargeDialogue();
  void MontreEdition(const TLook& look);
  void ChoisitCouleur(TShapeCouleur* swatch);
  const TDisqueAmovible* DisqueSelectionne() const;

  TDetecteurDisques detecteur_;
  std::vector<TDisqueAmovible> disques_;
};
