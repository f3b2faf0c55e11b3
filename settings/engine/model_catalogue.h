// Camera model catalogue: "modeles.lst" in the DEVICES folder (one line per model: the label,
// ";", the driver file name) and one driver file per model in the same folder, whose lines
// carry "#KEY:" and a value. A camera record's model index is the catalogue line number
// counted from 0.
//
// Several readers share the format and each reads only what it needs: the engine's full
// parser (ChargeModele, filling TModeleCamera), the capability readers of the camera pages
// (LitCapacitesModele, EstModeleThermovision), the model lists (LitLignesCatalogue) and the
// viewer's talk-back path (LitCheminParler).
//
// Files are code page 1252 text with LF or CR LF line ends; a CR before the LF belongs to no
// field. A driver file name taken from the catalogue that leaves the DEVICES folder (an
// absolute path or a ".." component) is refused as if the file were missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Size of a request path field: 100 characters and the terminating zero.
inline constexpr int kTailleCgiModele = 101;

// Default and per-"#MEGAPIXEL:" buffer sizes (bytes).
inline constexpr std::int32_t kCapaciteImageDefaut = 524288;
inline constexpr std::int32_t kTailleImageDefaut = 1440054;

// Model fields of the acquisition thread object, in their order among its fields. Codes:
// ProtocoleH264 1 RTSP, 2 RTSP_BRICKCOM, 3 RTSP_DYNLAN, 4 H264_AXIS, 5 CGI; ProtocoleMp4 1..13
// (RTSP, RTSP_PLANET, RTSP_TTLINK, RTSP_BRICKCOM, RTSP_DIGITUS, RTSP_VIVOTEK, RTSP_ENEO,
// RTSP_ENEO_V2, RTSP_THERMOVISION, RTSP_IVS, CGI, CGI_RTP, DIRECT); ProtocoleMjpeg 1 CGI (and
// CGI_PHOTO), 2 CGI_SANYO, 3 DIRECT, 4 RTSP_PLANET, 5 RTSP_BRICKCOM, 6 RTSP_VIVOTEK, 7
// RTSP_IVS, 8 RTSP_ENEO_V2; FamillePtz 1..21 (PTZ_AXIS ... PTZ_IVS). 0 everywhere = none.
struct TModeleCamera {
  std::int32_t VoieMp4 = 0;
  std::int32_t VoieMjpeg = 0;
  std::int32_t VoieH264 = 0;
  std::int32_t ProtocoleH264 = 0;
  std::int32_t ProtocoleMp4 = 0;
  std::int32_t ProtocoleMjpeg = 0;
  std::int32_t FamillePtz = 0;
  char CgiH264[kTailleCgiModele] = {};
  char CgiMp4[kTailleCgiModele] = {};
  char CgiMp4Stop[kTailleCgiModele] = {};
  char CgiMjpeg[kTailleCgiModele] = {};
  char CgiAudio[kTailleCgiModele] = {};
  std::uint8_t ModePhoto = 0;
  char CgiPreset13[kTailleCgiModele] = {};
  char CgiPreset14[kTailleCgiModele] = {};
  char CgiPreset15[kTailleCgiModele] = {};
  char CgiPreset16[kTailleCgiModele] = {};
  std::uint8_t SansEntete = 0;
  std::uint8_t AvecEnteteH264 = 0;
  std::int32_t TailleEnteteAudio = 0;
  std::int32_t CapaciteImage = kCapaciteImageDefaut;
  std::int32_t TailleBufferTravail = kCapaciteImageDefaut;
  std::int32_t TailleImage = kTailleImageDefaut;
};

// Values of the acquisition thread object that the placeholders of the stream request paths
// take: "[v]" a frame rate (CadenceImages when CodecSecondFlux is 2, else CadenceFlux when at
// least 1, else 12), "[c]" Voie, "[p]" 42000 + NoCamera, "[u]" Login and "[w]" MotDePasse
// (each at most 20 characters, unescaped).
struct TVariablesModele {
  std::int32_t NoCamera = 0;
  std::int32_t Voie = 0;
  std::string Login;
  std::string MotDePasse;
  std::int32_t CadenceImages = 0;
  std::int32_t CodecSecondFlux = 0;  // second-stream codec of the parameter block
  std::int32_t CadenceFlux = 0;      // stream frame rate of the parameter block
};

// Every model field back to "no model" (codes 0, empty paths, default sizes).
void ReinitModele(TModeleCamera& modele);

// Resets the model, then reads the catalogue line of the model index and its driver file in
// RepDevices and fills the model; the four stream paths are expanded with the variables.
// 0 when the model was found and its driver file read, -1 otherwise (the model then keeps
// the reset values).
int ChargeModele(std::int32_t indexModele, const TVariablesModele& variables,
                 TModeleCamera& modele);
// The same on an explicit DEVICES folder (local path, no trailing separator).
int ChargeModeleDans(const std::string& repDevices, std::int32_t indexModele,
                     const TVariablesModele& variables, TModeleCamera& modele);

// Expands, in place, the first "[v]", "[c]", "[p]", "[u]" and "[w]" of a request path (in
// that order; a later placeholder is also looked for inside earlier values). The login and
// the password (at most 20 characters each) are percent-encoded. An expansion longer than
// 100 characters is cut to 100. Nothing for an empty path.
void RemplaceVariables(char (&chemin)[kTailleCgiModele], const TVariablesModele& variables);

// Capabilities of the model last read by LitCapacitesModele, in one object whose member
// defaults are the cleared capabilities the program starts with; a test starts from a fresh
// one. Main thread only.
struct TCapacitesModele {
  bool ModeleAvecAudio = false;
  bool ModeleAvecPtz = false;
  bool ModeleAvecMp4 = false;
  bool ModeleAvecMjpeg = false;
  bool ModeleAvecH264 = false;
  bool ModeleDoubleFlux = false;
  bool ModeleThermovision = false;
  std::int32_t NbVoiesModele = 1;  // at least 1
};
extern TCapacitesModele CapacitesModele;

// Clears the capabilities (one channel), then reads them from the driver file of that name in
// RepDevices; false when the file cannot be opened (the capabilities stay cleared).
bool LitCapacitesModele(const std::string& driver);
// True when the driver file has a "#MP4:" line whose value is "RTSP_THERMOVISION".
bool EstModeleThermovision(const std::string& driver);

// The catalogue's lines in file order, line ends removed; false (and no lines) when the
// catalogue of RepDevices cannot be opened.
bool LitLignesCatalogue(std::vector<std::string>& lignes);
// Label (text before the first ";") and driver file name (text after it, at most 80
// characters) of one catalogue line; an empty driver when the line has no ";".
std::string LibelleLigneCatalogue(const std::string& ligne);
std::string DriverLigneCatalogue(const std::string& ligne);

// Driver file name of a model index, read as the engine reads it; false when the catalogue is
// missing, has no such line, the line has no ";" or no line end after it.
bool DriverModeleDans(const std::string& repDevices, std::int32_t indexModele, std::string& driver);

// Talk-back request path of a model (the "#CGI_PARLER:" line of its driver file, at most 100
// characters), the driver found as the engine finds it. False, the path unchanged, when the
// catalogue, the model line or the driver file is missing, when no line holds the key or the
// first line holding it has no line end.
bool LitCheminParler(const std::string& repDevices, std::int32_t indexModele, std::string& chemin);

// True when a driver file name stays inside the DEVICES folder: not empty, not absolute (no
// leading separator, no drive) and no ".." component ('/' and '\' both count as separators).
bool NomDriverSur(const std::string& driver);
