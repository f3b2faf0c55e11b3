// The history viewer's one window: filters on the event history, the result grid, and the
// report preview.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/forms/form.h"

class QAction;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPrinter;
class QTableWidget;
class QVBoxLayout;
class TPanel;
class TQSBouton;

namespace logviewer {

class TSortieRapport;
struct TEtatLogViewer;

class TFormRequeteur : public plat::Form {
  Q_OBJECT

 public:
  // The window works on the history viewer's state it is given (the start-up's): its settings,
  // its language and its look.
  TFormRequeteur(QWidget* owner, TEtatLogViewer& etat);
  ~TFormRequeteur() override;

  // Controls, with their object names.
  QMenuBar* MainMenu1;
  QMenu* MenuFichier;
  QAction* MenuFicQuitter;
  QMenu* MenuLangues;
  QAction* MenuLang1;
  QAction* MenuLang2;
  QAction* MenuLang3;
  QMenu* MenuAide;
  QAction* MenuAideVersion;
  QAction* MenuAideF1;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelFenetreSaisie;
  QLabel* LabelTypeEvenement;
  QComboBox* cbEventType;
  QLabel* LabelLibelleEvenement;
  QComboBox* cbEventLibelle;
  QLabel* LabelTypeMateriel;
  QComboBox* cbMatType;
  QLabel* LabelLibelleMateriel;
  QComboBox* cbMatLibelle;
  QLabel* LabelUtilisateur;
  QComboBox* cbUtilisateur;
  TPanel* PanelRechDates;
  QLabel* LabelParDates;
  QComboBox* cbRechDate;
  QLabel* LabelDate1;
  QDateEdit* DateTimePicker1;
  QLabel* LabelDate2;
  QDateEdit* DateTimePicker2;
  QLabel* LabelWarning;
  QListWidget* ListBoxCriteres;
  TPanel* PanelResultats;
  QLabel* LabelNbOccurences;
  QTableWidget* GridResults;
  TPanel* PanelBoutons;
  TQSBouton* BtnRaz;
  TPanel* PanelBoutonDroite;
  TQSBouton* BtnApercu;
  TQSBouton* BtnRecherche;
  TQSBouton* BtnFermer;

  int count = 0;  // invalid lines of the last reading

  // Runs the search and fills the grid; 1 when the file was read to its end.
  int Recherche();
  // Reads the file once to fill the event-label, user and material-label lists.
  void RemplitListes();
  // True when field n makes the line invalid.
  bool ValideChamp(int champ, const std::string& texte) const;

  void AppliqueTextes();
  void AppliqueLangue();
  void InitGrille(bool garderLargeurs);
  void LargeursParDefaut();
  void AfficheModeDate();
  void AfficheNbResultats();
  void AfficheLignesInvalides();
  void RazSelections();
  void VideListeEvenements();
  void VideListeMateriels();
  void VideListeUtilisateurs();

  // Handlers.
  void cbEventTypeChange();
  void cbMatTypeChange();
  void cbRechDateChange();
  void cbRechDateClick() {}
  void BtnRazClick();
  void BtnApercuClick();
  void BtnRechercheClick() { Recherche(); }
  void BtnFermerClick() { Close(); }
  void MenuFicQuitterClick() { Close(); }
  void MenuLang1Click() { ChangeLangue("Francais"); }
  void MenuLang2Click() { ChangeLangue("English"); }
  void MenuLang3Click() { ChangeLangue("Deutsch"); }
  void MenuAideVersionClick();
  void MenuAideF1Click();

  // The report of the last search: the heading of a page (with the criteria on the first
  // page and the column titles), and the result rows.
  void RvSystemPrintHeader(TSortieRapport& rapport) const;
  void RvSystemPrint(TSortieRapport& rapport) const;
  // The whole report with the given pen, or on a printer (the preview, a PDF file); the
  // heading shows the given moment. The number of pages.
  int ImprimeRapport(TSortieRapport& rapport, plat::dt::TDateTime maintenant) const;
  int ImprimeRapport(QPrinter& imprimante, plat::dt::TDateTime maintenant) const;

  // Grid as text: row 0 is the title row (columns 1..7), rows 1.. the results.
  std::string Cellule(int colonne, int ligne) const;
  int NbResultats() const { return static_cast<int>(resultats_.size()); }
  // Current widths of the columns 0..7 (-1 for a hidden column).
  std::array<int, 8> Largeurs() const;
  // Entry (with its code columns) of a type list item.
  static std::string EntreeListe(const QComboBox* liste, int index);
  // Chosen text of a list; empty for the empty entry or no selection.
  static std::string TexteChoisi(const QComboBox* liste);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The window's controls, part by part, and their handlers.
  void ConstruitControles();
  void ConstruitMenus(QVBoxLayout* principal);
  void ConstruitTitre(QVBoxLayout* principal);
  void ConstruitFiltres(QVBoxLayout* principal);
  void ConstruitDates(QGridLayout* filtres);
  void ConstruitResultats(QVBoxLayout* principal);
  void ConstruitBoutons(QVBoxLayout* principal);
  void RelieCommandes();
  void ChangeLangue(const std::string& langue);
  void InstalleLangueQt();
  void MetLargeurs();
  void AjouteTrie(QComboBox* liste, const std::string& texte);
  void RemplitListeType(QComboBox* liste,
                        const std::vector<std::pair<std::string, std::string>>& entrees);
  void ResultatsVersGrille();
  plat::dt::TDateTime Date1() const;
  plat::dt::TDateTime Date2() const;
  // Label or message n of the language in force, the fallback when it has none.
  std::string Libelle(int n, const std::string& defaut = {}) const;
  std::string Message(int n, const std::string& defaut = {}) const;

  TEtatLogViewer& etat_;
  std::array<int, 8> largeurs_{};
  std::array<std::string, 8> titres_{};
  std::vector<std::array<std::string, 8>> resultats_;
  bool remplissage_ = false;  // lists being filled by the program: no change handlers
  mutable plat::dt::TDateTime momentRapport_ = 0;  // moment shown by the report's heading
};

}  // namespace logviewer
