// Recorder channels and the camera references tied to them.
#pragma once

#include <cstdint>
#include <string>

// Recorder id and channel (from 1) holding the camera among the channels in use; both 0
// when none. A match in a later recorder replaces an earlier one.
void RechercheVoieCamera(std::uint32_t idCamera, std::uint32_t& idEnregistreur, std::int32_t& voie);
// First free channel in use; a later recorder with a free channel replaces an earlier one;
// both 0 when none.
void PremiereVoieLibre(std::uint32_t& idEnregistreur, std::int32_t& voie);
// Channel of the camera on recorder record 0, looking at all 100 entries; 0 when none.
std::int32_t VoieCamera(std::uint32_t idCamera);
// Proposed storage folder of a camera whose label changes from ancienLibelle to
// nouveauLibelle: the sub-folder named after the old label (lower case) is renamed, or the
// new label is appended to a folder typed freely; an empty folder starts from the storage
// root of the recorder (index -1: none). indexCamera and voie do not change the result.
std::string CheminStockageCamera(int indexCamera, int indexEnregistreur, std::int32_t voie,
                                 const std::string& ancienRep, const std::string& ancienLibelle,
                                 const std::string& nouveauLibelle);

// Fills camera record index (the caller passes NbCameras) for a new camera, places it on the
// first free channel and proposes its storage folder; returns its id (0 for an index out of
// the table).
std::int32_t InitNouvelleCamera(int index);

// Puts every camera without channel, in table order, on the first free channel, as long as
// one is left; the active flag plays no part.
void AffecteVoiesLibres();
// Removes every reference that screens, maps, alarm rules, recipients, cash registers, access
// controls and measuring points keep to a camera without channel (camera records and users'
// rights stay). Always true; the caller sets ConfigModifiee.
bool RetireCamerasSansVoie();
// Where the camera is used, one line (CR LF) for each kind that uses it: "<n> ecran(s)",
// "<n> plan(s)", "<n> alarme(s)", "<n> destinataire(s) d'alarme". Empty when it is used
// nowhere or the id is 0.
std::string UtilisationCamera(std::uint32_t idCamera);
// True when an alarm rule with the device-input trigger is raised by that input: the rule
// takes every device, or one of its 100 listed pairs is (device, input).
bool EntreeUtiliseeParAlarme(std::uint32_t idPeripherique, std::int32_t numEntree);
