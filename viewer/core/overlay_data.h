// Overlay data of the viewer's tiles: tickets of LEO and OMC cash registers, events of
// access-control keypads and values of measuring points, laid over the picture of the camera
// they name. An installation uses at most one of these four families, decided once at start
// from the record files (ChargeIncrustations); each camera entry of the site model learns
// which registers, access controls and measuring points name it; leo.ini gives the colours
// and styles of the LEO ticket lines; NomPeripherique names a device for the map icons.
#pragma once

#include <cstdint>
#include <string_view>

#include "viewer/core/site_model.h"

// The display mode and the overlay family of the process, decided by its start-up; one per
// process.
struct TEtatIncrustations {
  // Hardware-accelerated display mode of the viewer, set by its start-up.
  std::uint8_t ModeDirectX = 0;
  // The overlay family in use; at most one is set, none in ZONES mode.
  std::uint8_t IncrustLEO = 0;
  std::uint8_t IncrustOMC = 0;
  std::uint8_t IncrustAXC = 0;
  std::uint8_t IncrustMES = 0;
  // Some camera entry built so far is named by a LEO register, an OMC register, an access
  // control, a measuring point. Set by the per-camera readers, never cleared.
  std::uint8_t CamerasAvecLEO = 0;
  std::uint8_t CamerasAvecOMC = 0;
  std::uint8_t CamerasAvecAXC = 0;
  std::uint8_t CamerasAvecMES = 0;
};
extern TEtatIncrustations EtatIncrustations;

inline constexpr int kNbFenetresIncrustation = 32;  // ticket, keypad and measure windows
inline constexpr int kNbFenetresMultiVue = 16;

// The overlay windows are owned by the modules that draw them; the start-up gives their
// creation to ChargeIncrustations.
enum class TFenetresIncrustation : std::uint8_t {
  Caisses,     // TDCaisses, LEO tickets
  CaissesOMC,  // TDCaissesOMC
  Claviers,    // TDClaviers, keypads
  Mesures,     // TDMesures
  MultiVue,    // TDMultiVue, extra full-size picture windows
};
using TCreateurFenetres = void (*)(TFenetresIncrustation genre, int nombre);

// Decides the overlay family (reading the site list or the zone table first) and creates its
// windows, and the 16 extra picture windows outside DirectX mode, through createur (null: no
// window is made). Once, at start.
void ChargeIncrustations(TModeleSites& sites, TCreateurFenetres createur);

// The registers, access controls and measuring points of site s naming a camera. The block
// and the counts are zeroed first; nothing more in ZONES mode.
void LitCaissesCamera(const TModeleSites& sites, std::int32_t idCamera, BlocLEO& bloc, int site,
                      std::int32_t& codeOMC);
void LitAccesCamera(const TModeleSites& sites, std::int32_t idCamera, BlocAXC& bloc, int site);
void LitMesuresCamera(const TModeleSites& sites, std::int32_t idCamera, std::int32_t& nbMesures,
                      int site);

// LEO ticket presentation table (leo.ini of RepExe).
inline constexpr int kNbMaxEntreesLeo = 500;
struct TEntreeLeo {
  char Code[5];          // exactly 4 characters
  char LettreCouleur;    // 0 when none
  std::uint8_t Gras;     // bold line
  std::uint8_t Barre;    // struck-out line
  std::uint8_t Option3;  // third and fourth flags, for the ticket display
  std::uint8_t Option4;
};
// The entries read from leo.ini, in file order; one per process.
struct TTableLeo {
  TEntreeLeo Entrees[kNbMaxEntreesLeo] = {};
  std::int32_t NbEntreesLeo = 0;
};
extern TTableLeo TableLeo;

void LitTableLeo();

// Colour (0x00BBGGRR) of a leo.ini colour letter: b blue, j yellow, r red, v green (either
// case); 0 for any other.
std::int32_t CouleurLettreLeo(char lettre);

struct TPresentationLeo {
  std::int32_t Couleur = 0;
  std::uint8_t Gras = 0;
  std::uint8_t Barre = 0;
  std::uint8_t Option3 = 0;
  std::uint8_t Option4 = 0;
};
// The presentation of a ticket code: the first entry whose code is equal (case-sensitive)
// gives it, result 1; none: all zero, result 0.
int CherchePresentationLeo(std::string_view code, TPresentationLeo& presentation);

// "<label> (<numero>)" for the device of that id in peripheriques_v2.dat of RepDonnees (the
// label cut to 30 characters); empty when the file or the device is missing. The text stays
// valid until the next call.
const char* NomPeripherique(std::uint32_t idPeripherique, std::int32_t numero);
