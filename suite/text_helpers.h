// Small text, list, address and grid helpers shared by the settings pages, the record code
// and the camera engine. Texts are code page 1252 bytes; every helper returns a new value
// and leaves its arguments unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QComboBox;
class QListWidget;
class QTableWidget;

// The list, the separator when both the list and the item are not empty, then the item.
std::string AjouteTexteSepare(const std::string& liste, const std::string& element,
                              const std::string& separateur);
// The first / last n characters (the whole text when shorter, empty when n < 1).
std::string Gauche(const std::string& texte, int n);
std::string Droite(const std::string& texte, int n);
// Field n (from 1) of the text cut at each occurrence of the separator; empty when n < 1 or
// the text has fewer fields. An empty separator cuts nowhere: the text is its only field.
std::string ExtraitChamp(const std::string& texte, const std::string& separateur, int n);
// Every occurrence replaced, scanning on after each inserted replacement.
std::string RemplaceTexte(const std::string& texte, const std::string& cherche,
                          const std::string& remplacement);
// Kept as it is (the language page titles pass through it).
std::string SupprimeAccents(const std::string& texte);
// Integer value of the trimmed text (decimal with an optional sign, or hexadecimal with
// "$" or "0x"); 0 / the default when empty, not an integer or out of the 32-bit range.
std::int32_t TexteVersEntier(const std::string& texte);
std::int32_t TexteVersEntierDef(const std::string& texte, std::int32_t defaut);
// Integer in the TAB-separated field (from 1) of the item at that index of the control; the
// default when the index or the field number is out of range or the field is no integer.
std::int32_t CodeElementListe(const QComboBox* liste, int index, int champ, std::int32_t defaut);
std::int32_t CodeElementListe(const QListWidget* liste, int index, int champ, std::int32_t defaut);
// Every character of the set replaced by the replacement text (each character of the set in
// turn, one left-to-right pass each); unchanged when the replacement occurs in the set or
// when the text or the set is empty.
std::string SupprimeCaracteres(const std::string& texte, const std::string& caracteres,
                               const std::string& remplacement);
// \ / : * ? ' " < > | each replaced by one blank.
std::string NomFichierValide(const std::string& texte);
// The four dot-separated fields have equal integer values (missing or not a number: 0).
bool MemeAdresseIp(const std::string& a, const std::string& b);

// Set once the socket layer is ready (InitWinsock).
extern bool WinsockPret;
void InitWinsock();
// 1 and the first IPv4 address of the host in dotted form in the buffer (at least 16 bytes);
// 0 and an empty buffer when the name does not resolve (or is null).
int NomVersAdresseIp(const char* nomHote, char* adresse);

// Deletes a row of the grid (the following rows move up); nothing for row 0 (the title row)
// or a row at or beyond the row count.
void SupprimeLigneGrille(QTableWidget* grille, int ligne);
