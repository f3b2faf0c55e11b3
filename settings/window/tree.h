// The settings tree of the main window: every object of the configuration as a node, built
// whole from the record tables, never edited node by node.
//
// Each node has one hidden row in ListBoxTreeData, made of four fixed-width columns
// (Libelle 1-100, Propriete 101-120, Id 121-140, Objet 141-160); row i describes tree item i,
// items counted depth first from the top (the absolute index). Every reader of the tree (page
// dispatcher, menus, object commands, the rebuild timer) works on these rows, so a rebuild
// can run at any time and a node is found again by what it describes, never by reference.
//
// A few nodes are actions: the web browser, the INI shell commands and a camera's own web
// page. Programs are started from an argument vector, never through a shell.
//
// Everything runs on the main thread; the tables are read without the data lock.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/requis.h"

class QListWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFormReglage;

// Columns of a hidden row.
enum TColonneArbre : int {
  kColonneLibelle = 0,
  kColonnePropriete = 1,
  kColonneId = 2,
  kColonneObjet = 3,
};

// Item data role holding a node's image index (0-69 of the window's image list).
inline constexpr int kRoleImageArbre = 0x0100 + 1;  // Qt::UserRole + 1

// A hidden row: "%-100s%-20s%-20s%-20s". A label "0" is written "****"; a label longer than
// 100 characters is cut to 100 so that the other columns stay in place.
std::string FormateLigneArbre(const std::string& libelle, const std::string& propriete,
                              const std::string& id, const std::string& objet);
// The plain row of the root and the tools folder: the label alone (the other columns read
// as empty).
std::string FormateLigneSimple(const std::string& libelle);
// Column n (0-3) of a row, trimmed; empty for a row shorter than the column or another n.
std::string LitColonneTreeView(const std::string& ligne, int n);

// Words of a command line, without a shell: blanks and tabs separate words, a pair of double
// quotes groups blanks into a word (the quotes themselves are dropped); nothing else (no
// variables, redirections, pipes or escapes) has any meaning.
std::vector<std::string> DecoupeLigneCommande(const std::string& ligne);

// How the action nodes start outside programs, given to the tree when it is made (the
// window's modules); each returns false when the program could not be started (which the
// tree does not report).
struct TLanceursArbre {
  // Opens a web address with the desktop's browser (xdg-open).
  TRequis<bool(const std::string& adresse)> OuvreAdresse;
  // Runs a program from its argument vector (argv[0] looked up in PATH).
  TRequis<bool(const std::vector<std::string>& argv)> LanceProgramme;
};
// The program's launchers (plat::process; children are reaped in the background).
TLanceursArbre LanceursArbreProgramme();

// What a node stands for, read from its hidden row.
struct TNoeudArbre {
  std::string Libelle;
  std::string Propriete;
  std::string Id;  // as written: a decimal id, two numbers separated by a tab, or empty
  std::string Objet;
  std::int32_t IdEntier = 0;  // Id's integer value, 0 when empty or not one number
};

// The tree behaviour of one main window, attached to its TreeViewRec and ListBoxTreeData.
class TArbreReglage : public QObject {
  Q_OBJECT

 public:
  TArbreReglage(QTreeWidget* tree, QListWidget* lignes, QObject* parent, TLanceursArbre lanceurs);

  QTreeWidget* TreeViewRec;
  QListWidget* ListBoxTreeData;
  QTimer* TimerArbre;  // 50 ms, off at start; a page starts it after a save the tree shows

  // 0 while a build runs, 1 once it has ended (0 before the first build).
  bool ArbreConstruit = false;
  // Row of the node to select when the next build meets it; empty when none.
  std::string LigneNoeudClique;

  // Rebuilds the whole tree; selects item n afterwards when n > 0.
  void ConstruitArbre(int n);
  void ReconstruitArbre(const std::string& propriete, std::int32_t id, const std::string& objet);
  void ReconstruitArbrePropriete(const std::string& propriete, const std::string& id,
                                 const std::string& objet);
  // Index of the first item with this Propriete and Objet (empty Objet: "ROOT") whose Id,
  // read as one integer (default 0), equals id; -1 when none.
  int ChercheNoeud(const std::string& propriete, std::int32_t id, std::string objet) const;
  // The same with Id compared as text (screens, whose Id holds two numbers).
  int ChercheNoeudPropriete(const std::string& propriete, const std::string& id,
                            std::string objet) const;
  // Selects item n and makes it visible; item 0 (the root) when n is out of range.
  void SelectionneNoeud(int n);
  // Adds one node as the last child of parent (top level when null) with its row.
  QTreeWidgetItem* AjouteBranche(QTreeWidgetItem* parent, const std::string& ligne);
  // Removes all hidden rows, then all items.
  void VideArbre();
  // Action nodes; true when the node was an action of their kind.
  bool OuvreLien(QTreeWidgetItem* noeud);
  bool OuvrePageCamera(QTreeWidgetItem* noeud);
  // Tick of TimerArbre: rebuild and reselect the current row's node by its columns.
  void TimerArbreTimer();

  // Absolute index of an item (-1 for null or a foreign item), item n (null when out of
  // range), number of items.
  int IndexAbsolu(const QTreeWidgetItem* noeud) const;
  QTreeWidgetItem* Element(int n) const;
  int NbElements() const;
  // Hidden row n (empty when out of range) and its columns.
  std::string Ligne(int n) const;
  TNoeudArbre Noeud(int n) const;
  // Absolute index of the selected item, -1 when none.
  int IndexSelection() const;

 private:
  void AjouteNoeud(QTreeWidgetItem*& noeud, QTreeWidgetItem* parent, const std::string& ligne,
                   int image);
  bool LanceAction(const std::function<bool()>& action);

  TLanceursArbre lanceurs_;
};

// The tree of the window (created on first use, a child of the window).
TArbreReglage* ArbreReglage(TFormReglage* fenetre);
