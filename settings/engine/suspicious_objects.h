// Suspicious-object analysis of the preview: things that appear in the scene and stay.
//
// Each analysed picture is compared with a reference picture of the empty scene, learned on
// the object page's request and kept in the data folder as "<camera name>.ref". Blobs of the
// comparison that stay within kEcartObjet pixels of one place longer than DelaiApparition
// seconds become objects; an object not seen again for longer than DelaiDisparition seconds is
// dropped. The objects are published in ReperesObjets (data lock) and the last comparison
// picture of an even pass is written to "<slot + 1, three digits>.bmp" in the data folder.
//
// The reference and comparison buffers are touched under the data lock, since the object page
// reloads the reference from its own thread. A reference whose size is not that of the current
// reduced picture is not compared (it needs to be learned again).
#pragma once

#include <cstdint>
#include <string>

class TH_analyse;

// Largest difference of x and of y, in reduced pixels, between a blob and a listed position
// it matches.
inline constexpr std::int32_t kEcartObjet = 20;

// Installs the loader, the learning step and the comparison step into EtapesAnalyse.
void InstalleObjetsSuspects();

// Local paths of the reference file of a camera and of the comparison file of a slot.
std::string CheminReference(const char* nomCamera);
std::string CheminComparaison(std::int32_t noCamera);

// Loads the camera's reference file into ImageReference (and sizes ImageComparaison alike);
// TailleReference 0 when there is none.
void ChargeReferenceObjets(TH_analyse& a);
// Writes the reduced picture (HauteurDetecteur x LargeurDetecteur) as the reference file and,
// when a reference was loaded, makes it the reference at once.
void ApprendReferenceObjets(TH_analyse& a);
// Comparison with the reference and object tracking, after the live detector call.
void EtapeObjets(TH_analyse& a, std::int32_t hauteur, std::int32_t largeur);

// Tracking of the candidates and objects with one comparison's blobs (count clamped to 0..10).
void SuitObjets(TH_analyse& a, std::int32_t nbBlobs, const std::int32_t* x, const std::int32_t* y);
// Appends a position dated now unless the list is full or a listed position matches it.
void AjouteCandidat(TH_analyse& a, std::int32_t x, std::int32_t y);
void AjouteObjet(TH_analyse& a, std::int32_t x, std::int32_t y);
