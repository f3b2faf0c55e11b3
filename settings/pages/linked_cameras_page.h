// What the cash-register, access-control and measuring-point pages share: one record tying an
// outside device to a short list of cameras (at most 10), with its label, a grid of the linked
// cameras filled through the camera picker, limits on the cameras per record and on the
// records per camera, and uniqueness checks. Each page kind derives from TFormCamerasLiees and
// gives its record table, its limits and its own fields.
//
// The pages follow the settings page protocol: the dispatcher creates each once, hands it the
// record id (IdFiche) and calls ChargeSaisie; ValideSaisie checks and stores; MajEtatSaisie
// recomputes the modified state and shows Ok and Annuler while something differs.
// Everything runs on the main thread; the tables are read and written without a lock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "suite/records/till.h"

struct TTextesPage;

class QGridLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;
class TPanel;
class TQSBouton;

// The French texts of the language ids the three pages share (registered by their base).
const TTextesPage* TextesPagesCamerasLiees();

class TFormCamerasLiees : public plat::Form {
  Q_OBJECT

 public:
  TFormCamerasLiees(QWidget* owner, const char* nomObjet, const char* titre);

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QWidget* PanelChamps;  // the label and the page's own fields
  QGridLayout* GrilleChamps;
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QLabel* LabelAdresseIp;    // hidden, not read
  QLineEdit* EditAdresseIp;  // hidden, not read
  QLabel* LabelNotaBene;
  TPanel* PanelCams;
  QTableWidget* GridCams;  // title row, then one row per camera: label, address, id (hidden)
  TQSBouton* ButtonSelect;
  TQSBouton* ButtonSuppr;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // --- Page state ---
  std::int32_t IdFiche = 0;  // set by the dispatcher
  int IndexFiche = -1;
  std::uint8_t Modifie = 0;
  // Set when the label differs from the record; stays set for the life of the page.
  bool LibelleModifie = false;
  // The places of the title label and of the note's message in the language tables (none
  // when negative: the design text stays).
  int TitreLangue = -1;
  int NoteLangue = -1;
  // Working list bound to the grid rows (row r shows entry r - 1).
  std::uint32_t ListeCameras[kNbMaxCamerasListe]{};

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  virtual void AppliqueLangue();

  void InitGrille();
  void RemplitLigne(int ligne, std::uint32_t idCamera);
  // Camera ids of the grid rows, in row order (0 for a cell that is not a number).
  int CamerasGrille(std::uint32_t (&ids)[kNbMaxCamerasListe]) const;
  // ListeCameras from the grid's id column, zeros after.
  void ListeDepuisGrille();
  // Runs the camera picker and adds the chosen cameras within the limits.
  void AjouteCameras();
  // Removes the camera of the selected grid row.
  void SupprimeCamera();

 protected:
  // --- What each kind gives ---
  virtual int IndexRecord(std::uint32_t id) const = 0;
  virtual int NbRecords() const = 0;
  virtual std::string LibelleRecord(int index) const = 0;
  // Entry k (0..9) of the record's camera list.
  virtual std::uint32_t CameraRecord(int index, int k) const = 0;
  virtual void ChargeChamps(int /*index*/) {}
  virtual bool ChampsModifies(int /*index*/) const { return false; }
  // Tries one picked camera; false stops the adding.
  virtual bool AjouteCameraChoisie(std::uint32_t idCamera) = 0;
  // Checks before storing (boxes included); the label has been trimmed into EditLibelle.
  virtual bool ValideControles() = 0;
  // Stores the page's own fields and the label into the record (the cameras are stored by
  // StockeCameras).
  virtual void StockeChamps(int index) = 0;
  virtual void StockeCameras(int index, const std::uint32_t (&ids)[kNbMaxCamerasListe],
                             int nombre) = 0;
  virtual void Trie() = 0;
  // The note under the grid (the cash-register page writes its model's limit).
  virtual void MajNote() {}

  // Adds a grid row for the camera and records it in ListeCameras.
  void AjouteLigneCamera(std::uint32_t idCamera);
  int NbLignesCameras() const;
  void Boite(const std::string& texte, const std::string& titre);

  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool Saisie() const;
};

// The twin pages (access controls, measuring points): label and cameras only, up to 10
// cameras, each camera in at most 10 records of the table, labels compared exactly.
template <class T>
class TFormCamerasTable : public TFormCamerasLiees {
 public:
  struct TTable {
    T* Table;
    std::int32_t* Nombre;
    int Capacite;
    int (*Index)(std::uint32_t);
    void (*Tri)();
    TVerdict<TAjoutCamera> (*Ajoute)(T& copie, int index, std::uint32_t idCamera);
  };

  TFormCamerasTable(QWidget* owner, const char* nomObjet, const char* titre, TTable table)
      : TFormCamerasLiees(owner, nomObjet, titre), table_(table) {}

 protected:
  int IndexRecord(std::uint32_t id) const override { return table_.Index(id); }
  int NbRecords() const override {
    const int n = *table_.Nombre;
    return n < 0 ? 0 : n > table_.Capacite ? table_.Capacite : n;
  }
  std::string LibelleRecord(int index) const override;
  std::uint32_t CameraRecord(int index, int k) const override {
    return table_.Table[index].Cameras[k];
  }
  bool AjouteCameraChoisie(std::uint32_t idCamera) override;
  bool ValideControles() override;
  void StockeChamps(int index) override;
  void StockeCameras(int index, const std::uint32_t (&ids)[kNbMaxCamerasListe],
                     int nombre) override {
    T& r = table_.Table[index];
    for (int k = 0; k < kNbMaxCamerasListe; ++k) r.Cameras[k] = ids[k];
    r.NbCameras = nombre;
  }
  void Trie() override { table_.Tri(); }

 private:
  TTable table_;
};
