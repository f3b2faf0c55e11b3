// The user record: login, scrambled password, global rights and up to 100 per-camera
// rights entries. Up to 100 records in "utilisateurs_v1.dat", sorted by login.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/record_file.h"

#pragma pack(push, 1)
// Rights of a user on one camera; camera id 0 = free entry.
struct TDroitCamera {
  std::uint32_t IdCamera;
  std::uint8_t Live;
  std::uint8_t Lecture;  // playback
  std::uint8_t Ptz;
  std::uint8_t Son;
  std::uint8_t Enregistrement;  // recording command and photo
  std::uint8_t Presets;         // definition of presets
  std::uint8_t Inutilise[18];
};

struct TParamUtilisateur {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdUtilisateur;
  char Login[31];
  char MotDePasse[21];  // scrambled form
  std::uint8_t Inutilise1[10];
  std::uint8_t Quitter;
  std::uint8_t Administrer;
  std::uint8_t InterfaceWeb;
  TDroitCamera DroitsCameras[100];  // packed from the first entry
  std::uint8_t MontrerAlarmes;
  std::uint8_t MasquerCommandes;
  std::uint8_t SeulementEcransPredefinis;
  std::uint8_t Historique;
  std::uint8_t MotDePasseChiffre;  // 1 when MotDePasse holds the scrambled form
  std::uint8_t Inutilise2[4];
  std::uint8_t LoginAutomatique;
  std::uint8_t MultiSites;
  std::uint8_t Inutilise3[4989];
};
#pragma pack(pop)

static_assert(sizeof(TDroitCamera) == 28);
static_assert(offsetof(TDroitCamera, Live) == 4);
static_assert(offsetof(TDroitCamera, Presets) == 9);
static_assert(sizeof(TParamUtilisateur) == 7873);
static_assert(offsetof(TParamUtilisateur, IdUtilisateur) == 4);
static_assert(offsetof(TParamUtilisateur, Login) == 8);
static_assert(offsetof(TParamUtilisateur, MotDePasse) == 39);
static_assert(offsetof(TParamUtilisateur, Quitter) == 70);
static_assert(offsetof(TParamUtilisateur, Administrer) == 71);
static_assert(offsetof(TParamUtilisateur, InterfaceWeb) == 72);
static_assert(offsetof(TParamUtilisateur, DroitsCameras) == 73);
static_assert(offsetof(TParamUtilisateur, MontrerAlarmes) == 2873);
static_assert(offsetof(TParamUtilisateur, MasquerCommandes) == 2874);
static_assert(offsetof(TParamUtilisateur, SeulementEcransPredefinis) == 2875);
static_assert(offsetof(TParamUtilisateur, Historique) == 2876);
static_assert(offsetof(TParamUtilisateur, MotDePasseChiffre) == 2877);
static_assert(offsetof(TParamUtilisateur, LoginAutomatique) == 2882);
static_assert(offsetof(TParamUtilisateur, MultiSites) == 2883);
static_assert(offsetof(TParamUtilisateur, Inutilise3) == 2884);

inline constexpr int kNbMaxUtilisateurs = 100;
inline constexpr int kNbMaxDroitsCameras = 100;

// The users table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableUtilisateurs; a test starts from a fresh
// one (RemetANeuf(TableUtilisateurs)). Main thread.
struct TTableUtilisateurs {
  TParamUtilisateur ParamUtilisateurs[kNbMaxUtilisateurs] = {};
  std::int32_t NbUtilisateurs = 0;
  TTypeEnregistrement TypeUtilisateurs;

  TTableUtilisateurs();
  TTableUtilisateurs(const TTableUtilisateurs&) = delete;
  TTableUtilisateurs& operator=(const TTableUtilisateurs&) = delete;
};
extern TTableUtilisateurs TableUtilisateurs;

bool ChargeParametresUtilisateurs();
bool SauveParametresUtilisateurs();
bool ControleUtilisateur(int index);
void TriUtilisateurs();
int IndexUtilisateur(std::uint32_t id);
std::int32_t MaxIdUtilisateurs();
// Fills record index (the caller passes NbUtilisateurs) for a new user; returns its id.
std::int32_t InitNouvelUtilisateur(int index);
// Live, playback, pan-tilt-zoom and sound rights on every camera of the table for user
// index (0..99; other values do nothing).
void DonneDroitsToutesCameras(int index);
// Takes the camera's rights entries out of every user's list (the list stays packed), so
// that a later camera given the same id inherits none of them.
void RetireCameraDroits(std::uint32_t idCamera);
// Gives the camera to every user holding the "Administrer" right (first free entry).
void AjouteCameraDroitsAdministrateurs(std::uint32_t idCamera);
