/*
 * Runs one RTSP session per call of SessionRtsp: it copies the camera's settings under the slot
 * lock, connects, and walks the OPTIONS, DESCRIBE, SETUP and PLAY exchange in the dialect picked
 * by the model's protocol codes. EtatRtsp holds the step whose reply is awaited, from 1 after
 * OPTIONS to 4 after PLAY, and 5 means the stream is running. Interleaved packets gather in
 * BufferLecture, have their payloads joined in BufferAssemblage and go on to AjouteDonnees, while
 * bytes of an unfinished packet stay at the start of BufferLecture. Two variants can receive the
 * stream as UDP datagrams instead, and the RTSP connection is then merely held open. The request
 * builders read and change the session fields of the object (sequence number, session line, server
 * port), so they must be called in protocol order.
 */
#include "settings/engine/acquisition_rtsp.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <thread>

#include "platform/net/tcp_client.h"
#include "settings/engine/base64.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"

namespace {

using Horloge = std::chrono::steady_clock;

// Protocol codes of the model catalogue (RTSP variants).
constexpr std::int32_t kMp4Planet = 2;
constexpr std::int32_t kMp4Ttlink = 3;
constexpr std::int32_t kMp4Brickcom = 4;
constexpr std::int32_t kMp4Digitus = 5;
constexpr std::int32_t kMp4Vivotek = 6;
constexpr std::int32_t kMp4Eneo = 7;
constexpr std::int32_t kMp4EneoV2 = 8;
constexpr std::int32_t kMp4Thermovision = 9;
constexpr std::int32_t kMp4Ivs = 10;
constexpr std::int32_t kMjpegBrickcom = 5;
constexpr std::int32_t kH264Brickcom = kProtocoleH264RtspBrickcom;
constexpr std::int32_t kH264Dynlan = kProtocoleH264RtspDynlan;

// A payload is gathered only while the assembly stays this far from the buffer's end.
constexpr std::int32_t kMargeAssemblage = 623;
// Largest read while streaming: about one packet.
constexpr std::int32_t kLectureFlux = 1500;

// Row of the SETUP and PLAY tables: the variant key (ProtocoleH264 for an H.264 camera whose
// ProtocoleMp4 is not the second Eneo code, ProtocoleMp4 otherwise).
enum class Variante {
  // Also the result for a code that VarianteDe does not know; its requests use a path on the
  // camera without a host name.
  Defaut,
  Planet,
  Ttlink,
  Brickcom,  // also H.264 cameras whose ProtocoleH264 is the Brickcom code
  Digitus,
  Vivotek,
  Eneo,
  EneoV2,
  Thermovision,
  Ivs,
  H264Dynlan,
};

// For H.264 the MPEG-4 code is ignored unless it is 8: an H.264 camera with ProtocoleMp4 7 and an
// unlisted ProtocoleH264 gets Defaut, while one with ProtocoleMp4 8 falls through to the switch
// and gets EneoV2. PremiereRequeteRtsp makes its own tests on the codes, so a new variant has to
// be added in both places.
Variante VarianteDe(const TParamRtsp& p) {
  if (p.Compression == kCompressionH264 && p.ProtocoleMp4 != kMp4EneoV2) {
    if (p.ProtocoleH264 == kH264Brickcom) return Variante::Brickcom;
    if (p.ProtocoleH264 == kH264Dynlan) return Variante::H264Dynlan;
    return Variante::Defaut;
  }
  switch (p.ProtocoleMp4) {
    case kMp4Planet:
      return Variante::Planet;
    case kMp4Ttlink:
      return Variante::Ttlink;
    case kMp4Brickcom:
      return Variante::Brickcom;
    case kMp4Digitus:
      return Variante::Digitus;
    case kMp4Vivotek:
      return Variante::Vivotek;
    case kMp4Eneo:
      return Variante::Eneo;
    case kMp4EneoV2:
      return Variante::EneoV2;
    case kMp4Thermovision:
      return Variante::Thermovision;
    case kMp4Ivs:
      return Variante::Ivs;
    default:
      return Variante::Defaut;
  }
}

// Formats a request into a fixed 1024-byte buffer. vsnprintf returns the length it would have
// needed, so the result is capped: a text needing 1100 characters comes back cut to 1023. A
// formatting error gives an empty string, which Envoie treats as nothing to send.
__attribute__((format(printf, 1, 2))) std::string Texte(const char* format, ...) {
  char tampon[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(tampon, sizeof tampon, format, args);
  va_end(args);
  if (n < 0) return std::string();
  return std::string(tampon, static_cast<std::size_t>(std::min<int>(n, sizeof tampon - 1)));
}

// The cap keeps a very long interval from wrapping to a negative number, which would make every
// "longer than the limit" test fail.
std::int32_t MsDepuis(Horloge::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - t);
  return static_cast<std::int32_t>(std::min<long long>(ms.count(), INT32_MAX));
}

// Sleeps, waking early when the thread is told to terminate.
void Dort(const TH_RecupVideo& objet, int ms) {
  const auto fin = Horloge::now() + std::chrono::milliseconds(ms);
  while (!objet.Terminated()) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) break;
    // Slices of at most 10 ms bound how long a termination request can go unnoticed: a 25 ms pause
    // sleeps about 10, 10 and 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(reste, 10)));
  }
}

// The fault step: the camera is in fault, its connection dropped.
void Faute(TH_RecupVideo& objet, plat::net::TcpClient& socket) {
  objet.VideImageFraiche();
  objet.Defaut = 1;
  socket.Close();
  // After a failed connect this is the sole pause before the session returns; for a fault inside
  // the loop of Connexion the final pause there is added to it.
  Dort(objet, DelaisMoteur.DelaisRtsp.ApresDefaut);
}

// Big-endian length at bytes 2 and 3 of the interleaved header: 0x05 0xDC gives 1500. The caller
// must already hold the 4 header bytes.
std::int32_t Longueur16(const std::uint8_t* paquet) {
  return (static_cast<std::int32_t>(paquet[2]) << 8) | paquet[3];
}

// Keeps the bytes of BufferLecture from 'debut' on (of n) at its start.
void Garde(TH_RecupVideo& objet, std::int32_t debut, std::int32_t n) {
  // The kept range can overlap its destination, hence memmove. With debut 100 and n 1500 the last
  // 1400 bytes move to the front and LongueurLecture becomes 1400; a debut at or past n keeps
  // nothing.
  if (debut < n) {
    if (debut > 0)
      std::memmove(objet.BufferLecture.get(), objet.BufferLecture.get() + debut,
                   static_cast<std::size_t>(n - debut));
    objet.LongueurLecture = n - debut;
  } else {
    objet.LongueurLecture = 0;
  }
}

// Index of the first CR LF CR LF in the n bytes, or -1.
std::int32_t FinEntetes(const std::uint8_t* b, std::int32_t n) {
  // The result is the position of the first CR, so what follows the headers begins 4 bytes further
  // on. A separator split over two reads is not found.
  for (std::int32_t i = 0; i + 3 < n; ++i)
    if (b[i] == '\r' && b[i + 1] == '\n' && b[i + 2] == '\r' && b[i + 3] == '\n') return i;
  return -1;
}

// --- H.264: payloads of the RTP packetisation rebuilt into Annex-B ---

constexpr std::uint8_t kCodeDebut[4] = {0, 0, 0, 1};

// Recognises a payload that already opens with a start code, 00 00 01 or 00 00 00 01. The second
// length test keeps a 3-byte payload from being read past its end.
bool DejaAnnexB(const std::uint8_t* d, std::int32_t n) {
  if (n < 3 || d[0] != 0 || d[1] != 0) return false;
  return d[2] == 1 || (n >= 4 && d[2] == 0 && d[3] == 1);
}

// Appends to the assembly when the whole of it stays within the margin.
bool Assemble(TH_RecupVideo& objet, std::int32_t taille, const std::uint8_t* d, std::int32_t n) {
  // All or nothing: a block that does not fit is left out whole and the assembly stays as it was.
  // With a work buffer of 6000 bytes the assembly can grow to 5377. The sum is made in 64 bits so
  // that large lengths cannot overflow it.
  if (static_cast<std::int64_t>(objet.LongueurAssemblage) + n + kMargeAssemblage > taille)
    return false;
  std::memcpy(objet.BufferAssemblage.get() + objet.LongueurAssemblage, d,
              static_cast<std::size_t>(n));
  objet.LongueurAssemblage += n;
  return true;
}

// Checks the room for the start code and the unit together before writing either, so that a start
// code is never left in the assembly without its unit. After this test the two calls of Assemble
// cannot fail.
bool AssembleNal(TH_RecupVideo& objet, std::int32_t taille, const std::uint8_t* nal,
                 std::int32_t n) {
  if (static_cast<std::int64_t>(objet.LongueurAssemblage) + 4 + n + kMargeAssemblage > taille)
    return false;
  Assemble(objet, taille, kCodeDebut, 4);
  Assemble(objet, taille, nal, n);
  return true;
}

void DepaquetteH264(TH_RecupVideo& objet, std::int32_t tailleTravail, TFluxRtsp& flux,
                    const std::uint8_t* d, std::int32_t n, bool suite) {
  if (n <= 0) return;
  // This test has to come before the type is read: the first byte of a start code is 0, which
  // would give type 0 and lose the payload.
  if (DejaAnnexB(d, n)) {
    flux.FragmentEnCours = false;
    Assemble(objet, tailleTravail, d, n);
    return;
  }
  const int type = d[0] & 0x1F;
  if (type >= 1 && type <= 23) {
    flux.FragmentEnCours = false;
    AssembleNal(objet, tailleTravail, d, n);
  } else if (type == 24) {  // aggregation packet: 16-bit sizes and NAL units
    flux.FragmentEnCours = false;
    // Two passes over the aggregate: the first adds up the room needed, the second copies, so the
    // units go in together or not at all. Units of 10 and 20 bytes need 14 + 24 = 38 bytes, and i
    // moves from 1 to 13 to 35.
    std::int64_t total = 0;
    std::int32_t i = 1;
    while (i + 2 <= n) {
      const std::int32_t taille = (d[i] << 8) | d[i + 1];
      // A zero size or one that runs past the packet ends the walk, and the units before it are
      // still used. The copying pass must stop on the same condition, or the total would not match
      // what is copied.
      if (taille == 0 || i + 2 + taille > n) break;
      total += 4 + taille;
      i += 2 + taille;
    }
    if (objet.LongueurAssemblage + total + kMargeAssemblage > tailleTravail) return;
    for (i = 1; i + 2 <= n;) {
      const std::int32_t taille = (d[i] << 8) | d[i + 1];
      if (taille == 0 || i + 2 + taille > n) break;
      AssembleNal(objet, tailleTravail, d + i + 2, taille);
      i += 2 + taille;
    }
  } else if (type == 28) {  // fragmentation unit
    if (n < 2 || flux.Fragment == nullptr) return;
    const std::uint8_t entete = d[1];
    if (entete & 0x80) {
      std::memcpy(flux.Fragment, kCodeDebut, 4);
      // The unit's own header byte was split over two bytes by the fragmentation: the top three
      // bits come from the first, the type from the second. 0x7C and 0x85 give 0x60 | 0x05 = 0x65.
      // With the 4-byte start code in front, the fragment therefore begins with a length of 5.
      flux.Fragment[4] = static_cast<std::uint8_t>((d[0] & 0xE0) | (entete & 0x1F));
      flux.LongueurFragment = 5;
      flux.FragmentEnCours = true;
    } else if (!flux.FragmentEnCours || !suite) {
      flux.FragmentEnCours = false;  // a fragment was lost: the NAL unit is dropped
      return;
    }
    const std::int32_t morceau = n - 2;
    // The limit is what an empty assembly can take, and it also keeps the copy inside Fragment,
    // which has TailleTravail bytes. Once it is passed, the remaining pieces of the unit are
    // ignored until a packet with the start bit comes.
    if (static_cast<std::int64_t>(flux.LongueurFragment) + morceau >
        tailleTravail - kMargeAssemblage) {
      flux.FragmentEnCours = false;
      return;
    }
    std::memcpy(flux.Fragment + flux.LongueurFragment, d + 2, static_cast<std::size_t>(morceau));
    flux.LongueurFragment += morceau;
    // The end bit completes the unit. Until then nothing reaches the assembly, and the part
    // gathered so far survives from one read to the next because flux lives as long as the
    // connection.
    if (entete & 0x40) {
      Assemble(objet, tailleTravail, flux.Fragment, flux.LongueurFragment);
      flux.FragmentEnCours = false;
    }
  }
  // Other packet types carry nothing this stream uses.
}

// One packet of the stream's channel: 'paquet' at its "$", the payload of L bytes.
void AjoutePaquet(TH_RecupVideo& objet, const TParamRtsp& p, TFluxRtsp& flux,
                  const std::uint8_t* paquet, const std::uint8_t* charge, std::int32_t longueur) {
  // MPEG-4 and motion-JPEG payloads are joined as they come. An H.264 payload is too when the
  // fragment buffer could not be allocated.
  if (p.Compression != kCompressionH264 || flux.Fragment == nullptr) {
    Assemble(objet, p.TailleTravail, charge, longueur);
    return;
  }
  // The sequence number is at bytes 2 and 3 of the RTP header, which starts after the 4
  // interleaved bytes. The comparison is made on 16 bits so that 0 counts as the successor of
  // 65535. Packets of other channels never come here, so they do not disturb the sequence.
  const std::uint16_t sequence = static_cast<std::uint16_t>((paquet[6] << 8) | paquet[7]);
  const bool suite =
      flux.SequenceConnue && sequence == static_cast<std::uint16_t>(flux.Sequence + 1);
  flux.SequenceConnue = true;
  flux.Sequence = sequence;
  DepaquetteH264(objet, p.TailleTravail, flux, charge, longueur, suite);
}

// Variants for which EtapeFlux counts reads that were announced but brought no byte. The second
// Eneo code and the Ivs code count whatever the compression, the first Eneo code for MPEG-4 alone.
bool CompteLecturesVides(const TParamRtsp& p) {
  return (p.Compression == kCompressionH264 && VarianteDe(p) == Variante::H264Dynlan) ||
         (p.Compression == kCompressionMp4 && p.ProtocoleMp4 == kMp4Eneo) ||
         p.ProtocoleMp4 == kMp4EneoV2 || p.ProtocoleMp4 == kMp4Ivs;
}

// Variants whose connection ends once LecturesVides passes 3. The H.264 Dynlan variant is counted
// above but is missing here, so its count never ends a connection.
bool FinSurLecturesVides(const TParamRtsp& p) {
  return (p.Compression == kCompressionMp4 && p.ProtocoleMp4 == kMp4Eneo) ||
         p.ProtocoleMp4 == kMp4EneoV2 || p.ProtocoleMp4 == kMp4Ivs;
}

// Waits the given time while handling the datagrams of SocketRtp; true when some came.
bool RecoitPendant(TH_RecupVideo& objet, const TParamRtsp& p, int ms) {
  bool recu = false;
  const auto fin = Horloge::now() + std::chrono::milliseconds(ms);
  for (int tour = 0; tour < 100000 && !objet.Terminated(); ++tour) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) break;
    // Waiting at most 10 ms per turn lets the loop see a termination request and the end of the
    // period in good time. An empty datagram counts as received too.
    if (RecoitRtp(objet, p, static_cast<int>(std::min<long long>(reste, 10))) > 0) recu = true;
  }
  return recu;
}

// UDP mode after the PLAY; ends the RTSP connection.
// The RTP socket was bound before the PLAY went out, so that the first datagrams, which the
// camera sends as soon as it answers, are not lost.
void LieSocketRtp(TH_RecupVideo& objet, const TParamRtsp& p) {
  objet.SocketRtp.Close();
  objet.SocketRtp.Bind("0.0.0.0", p.PortRtp);  // a failure ends the mode by silence
  // The stream is the camera's: a datagram from any other host is neither shown nor taken
  // as a sign that the camera is alive.
  objet.SocketRtp.AcceptOnlyFrom(p.Adresse);
}

// Stays here for as long as the UDP stream lasts; the RTSP connection is kept open meanwhile but
// not read. Silence, the end of the application or an unwanted camera leave through the fault
// steps and a pause. Termination returns at once, and the caller then closes the connection.
void ModeUdp(TH_RecupVideo& objet, const TParamRtsp& p, plat::net::TcpClient& socket) {
  const bool rapports = VarianteDe(p) == Variante::Thermovision;
  if (rapports) EnvoieRapportRtcp(objet, p);
  auto derniere = Horloge::now();
  if (RecoitPendant(objet, p, DelaisMoteur.DelaisRtsp.AvantRtcp)) derniere = Horloge::now();
  // RequeteSetup announced the pair PortRtp and PortRtp + 1, for instance 5000-5001, and this
  // takes the second one. From here on EnvoieRapportRtcp can send through this socket, provided
  // the bind worked.
  objet.SocketRtcp.Close();
  objet.SocketRtcp.Bind("0.0.0.0", p.PortRtp + 1);  // its datagrams are not read
  // Silence is counted from here, so the camera has the whole of SilenceUdp to deliver a datagram
  // once both sockets are set up.
  derniere = Horloge::now();
  objet.DerniereReception = Maintenant();
  auto dernierRapport = Horloge::now();
  for (;;) {
    if (RecoitPendant(objet, p, DelaisMoteur.DelaisRtsp.PasUdp)) derniere = Horloge::now();
    if (objet.Terminated()) return;
    const bool fin = LitFinApplication();
    if (rapports && MsDepuis(dernierRapport) > DelaisMoteur.DelaisRtsp.PeriodeRapport) {
      EnvoieRapportRtcp(objet, p);
      dernierRapport = Horloge::now();
    }
    if (fin || objet.CameraInutile() || MsDepuis(derniere) >= DelaisMoteur.DelaisRtsp.SilenceUdp)
      break;
  }
  objet.VideImageFraiche();
  objet.Defaut = 1;
  socket.Close();
  Dort(objet, DelaisMoteur.DelaisRtsp.ApresUdp);
}

// Sends a request; false on failure (the connection then ends).
bool Envoie(TH_RecupVideo& objet, plat::net::TcpClient& socket, const std::string& requete) {
  // An empty text stands for a step the variant does not have. It succeeds without using up a
  // sequence number.
  if (requete.empty()) return true;
  if (!socket.SendAll(requete, DelaisMoteur.DelaisRtsp.EnvoiRequete)) return false;
  // Advances only after a successful send, so the next builder finds the number it must use: a
  // session that starts with CSeq 5 sends SETUP with 6 and PLAY with 7.
  ++objet.NumeroCSeq;
  return true;
}

// The streaming step after a successful wait for data; false when the connection must end.
bool EtapeFlux(TH_RecupVideo& objet, const TParamRtsp& p, TFluxRtsp& flux,
               plat::net::TcpClient& socket, Horloge::time_point& derniere) {
  const std::int32_t tenu = objet.LongueurLecture;
  // Nothing is read unless a full read fits behind the bytes held: with a 6000-byte buffer,
  // reading stops at 4500. A frame too long ever to be completed keeps the buffer in this state
  // until the picture time-out in Connexion drops the connection.
  if (tenu < 0 || tenu >= p.TailleTravail - kLectureFlux) return true;
  const std::int64_t n = socket.Receive(objet.BufferLecture.get() + tenu, kLectureFlux, 0);
  if (n < 0) {
    Faute(objet, socket);
    return false;
  }
  // Readable without a byte: a closed peer or a long silence is a fault, otherwise the read is
  // merely counted for the variants that watch this.
  if (n == 0) {
    if (socket.PeerClosed() || MsDepuis(derniere) > DelaisMoteur.DelaisRtsp.Silence) {
      Faute(objet, socket);
      return false;
    }
    if (CompteLecturesVides(p)) ++objet.LecturesVides;
    return true;
  }
  derniere = Horloge::now();
  objet.DerniereReception = Maintenant();
  objet.Defaut = 0;
  objet.LongueurLecture = tenu + static_cast<std::int32_t>(n);
  // The reset must come before TraiteFluxEntrelace, which may set the count to 4 to make Connexion
  // end the session; done afterwards, it would erase that signal.
  if (CompteLecturesVides(p)) objet.LecturesVides = 0;
  TraiteFluxEntrelace(objet, p, flux);
  return true;
}

// Drives one connection from connect to close as a small state machine: a read in states 1 to 3
// triggers the next request, and a read in state 4 goes to TraiteReponsePlay, which opens the
// streaming state 5. The status code of a reply is not looked at, any bytes received move the
// exchange on. The work buffers must exist and hold at least what SessionRtsp checks.
void Connexion(TH_RecupVideo& objet, const TParamRtsp& p, const std::string& base64) {
  const char* b64 = base64.c_str();
  plat::net::TcpClient socket;
  const auto debut = Horloge::now();
  objet.DebutConnexion = Maintenant();
  if (!socket.Connect(p.Adresse, p.PortRtsp, DelaisMoteur.DelaisRtsp.Connexion)) {
    Faute(objet, socket);
    return;
  }
  TFluxRtsp flux;
  std::unique_ptr<std::uint8_t[]> fragment;
  if (p.Compression == kCompressionH264) {
    // The allocation may fail without an exception; Fragment is then null and AjoutePaquet falls
    // back to plain copying. The unique_ptr owns the memory, flux merely points to it, so both
    // must end together.
    fragment.reset(new (std::nothrow) std::uint8_t[p.TailleTravail]);
    flux.Fragment = fragment.get();
  }
  // Bytes left from an earlier connection would break the packet framing of this one.
  objet.LongueurLecture = 0;
  objet.LongueurAssemblage = 0;
  if (!Envoie(objet, socket, PremiereRequeteRtsp(objet, p, b64))) {
    objet.VideImageFraiche();
    return;
  }
  objet.LecturesVides = 0;

  auto derniere = Horloge::now();
  flux.DerniereImage = derniere;
  std::string requeteSetup;
  int passesFlux = 0;
  std::uint8_t* const lecture = objet.BufferLecture.get();
  while (socket.IsOpen() && !objet.Terminated()) {
    if (LitFinApplication() || objet.CameraInutile()) break;
    bool donnees = false;
    if (objet.EtatRtsp == 5) {
      // Movement commands go out while streaming only, on every 11th turn of the loop, whether or
      // not that turn brought data.
      if (++passesFlux % 11 == 0) objet.EnvoieCommandePtz();
      donnees = socket.WaitReadable(DelaisMoteur.DelaisRtsp.AttenteFlux);
    } else {
      // Each reply is taken from a single Receive, so this pause leaves time for the rest of it to
      // arrive.
      Dort(objet, DelaisMoteur.DelaisRtsp.PauseEchange);
      if (objet.CameraInutile()) break;
      donnees = socket.WaitReadable(DelaisMoteur.DelaisRtsp.AttenteEchange);
      if (objet.CameraInutile()) break;
      // Measured from before the connect, so it bounds the exchange as a whole. The silence limit
      // below runs from the last bytes received, and a camera that keeps answering slowly would
      // never reach it.
      if (MsDepuis(debut) > DelaisMoteur.DelaisRtsp.LimiteEchange) {
        Faute(objet, socket);
        break;
      }
    }
    if (objet.CameraInutile()) break;
    if (!donnees) {
      if (MsDepuis(derniere) > DelaisMoteur.DelaisRtsp.Silence) {
        Faute(objet, socket);
        break;
      }
      continue;
    }
    if (objet.EtatRtsp == 5) {
      if (!EtapeFlux(objet, p, flux, socket, derniere)) break;
      // Bytes keep coming but none is a picture (a stream on a channel nobody reads, or only
      // reports): the camera is in fault, so that the next pass connects afresh.
      if (MsDepuis(flux.DerniereImage) > DelaisMoteur.DelaisRtsp.SansImage) {
        Faute(objet, socket);
        break;
      }
    } else {
      // One byte of the buffer stays free for the terminating zero that state 3 writes behind the
      // reply before searching it as text.
      const std::int64_t n = socket.Receive(lecture, p.TailleTravail - 1, 0);
      if (n < 0 || (n == 0 && socket.PeerClosed())) {
        Faute(objet, socket);
        break;
      }
      if (n == 0) continue;
      derniere = Horloge::now();
      objet.DerniereReception = Maintenant();
      objet.Defaut = 0;
      bool envoye = true;
      bool udp = false;
      switch (objet.EtatRtsp) {
        case 1:
          envoye = Envoie(objet, socket, DescribeApresOptions(objet, p));
          objet.EtatRtsp = 2;
          break;
        case 2:
          // Kept until the reply arrives: if the camera does not name a channel, CanalEntrelace
          // takes the one asked for here.
          requeteSetup = RequeteSetup(objet, p, b64);
          envoye = Envoie(objet, socket, requeteSetup);
          objet.EtatRtsp = 3;
          break;
        case 3: {
          lecture[n] = 0;
          const char* reponse = reinterpret_cast<const char*>(lecture);
          LitReponseSetup(objet, p, reponse);
          if (const int canal = CanalEntrelace(reponse, requeteSetup); canal >= 0) {
            flux.CanalVideo = static_cast<std::uint8_t>(canal);
            flux.CanalConnu = true;
          }
          // LitReponseSetup must have run first, since it sets the server port. A UDP variant
          // whose reply gave no such port goes on to state 4 and is read from the RTSP connection.
          udp = VarianteUdp(p) && objet.PortRtcpServeur > 0;
          if (udp) LieSocketRtp(objet, p);
          envoye = Envoie(objet, socket, RequetePlay(objet, p, b64));
          objet.EtatRtsp = 4;
          if (envoye && udp) {
            ModeUdp(objet, p, socket);
            // ModeUdp may return on termination without closing; a closed socket is what ends the
            // enclosing loop.
            socket.Close();
          }
          break;
        }
        case 4:
          TraiteReponsePlay(objet, p, flux, static_cast<std::int32_t>(n));
          break;
        default:
          break;
      }
      if (!envoye) {
        objet.VideImageFraiche();
        break;
      }
    }
    // Reached by the fourth empty read in a row, or at once when TraiteFluxEntrelace has put 4 in
    // the count.
    if (FinSurLecturesVides(p) && objet.LecturesVides > 3) break;
  }
  socket.Close();
  Dort(objet, DelaisMoteur.DelaisRtsp.Fin);
}

}  // namespace

void InstalleAcquisitionRtsp() {
  ProtocolesAcquisition.SessionRtsp = &SessionRtsp;
}

// Must be called with the slot lock held. The session then works on this copy and does not see
// settings change under it.
TParamRtsp ParamRtsp(const TH_RecupVideo& o) {
  TParamRtsp p;
  std::snprintf(p.Adresse, sizeof p.Adresse, "%.40s", o.AdresseIp);
  p.PortRtsp = o.PortRtsp;
  p.TailleTravail = o.TailleBufferTravail;
  p.PortRtp = o.PortRtp;
  p.Voie = o.Voie;
  p.Compression = o.Compression;
  // Canal is the channel number belonging to the compression in use, put into the Brickcom request
  // paths; the default variant's paths use Voie instead.
  p.Canal = o.Compression == kCompressionMjpeg  ? o.VoieMjpeg
            : o.Compression == kCompressionH264 ? o.VoieH264
                                                : o.VoieMp4;
  p.ProtocoleMp4 = o.ProtocoleMp4;
  p.ProtocoleMjpeg = o.ProtocoleMjpeg;
  p.ProtocoleH264 = o.ProtocoleH264;
  return p;
}

// The variants whose SETUP asks for client ports instead of transport over the connection. An
// H.264 camera is never among them, because VarianteDe gives it neither result.
bool VarianteUdp(const TParamRtsp& p) {
  const Variante v = VarianteDe(p);
  return v == Variante::Thermovision || v == Variante::Ttlink;
}

// The channel the camera confirms wins over the one requested, and -1 means that neither text
// names one; the first packet then decides. "interleaved=2-3" gives 2, the first of the pair.
int CanalEntrelace(const char* reponse, const std::string& requete) {
  auto lit = [](const char* texte) -> int {
    const char* cle = texte != nullptr ? std::strstr(texte, "interleaved=") : nullptr;
    if (cle == nullptr) return -1;
    const char* c = cle + 12;
    int valeur = 0;
    int chiffres = 0;
    // Four digits at most keep the value from overflowing. A channel is a single byte on the wire,
    // so 300 is refused and gives -1.
    for (; *c >= '0' && *c <= '9' && chiffres < 4; ++c, ++chiffres)
      valeur = valeur * 10 + (*c - '0');
    return chiffres > 0 && valeur <= 255 ? valeur : -1;
  };
  const int canal = lit(reponse);
  return canal >= 0 ? canal : lit(requete.c_str());
}

// Builds the opening request and also prepares the session: it sets EtatRtsp to 1 when an OPTIONS
// goes out and to 2 when a DESCRIBE does, which tells Connexion how to take the first reply. Call
// it once per connection, before the loop.
std::string PremiereRequeteRtsp(TH_RecupVideo& o, const TParamRtsp& p, const char* b64) {
  const char* h = p.Adresse;
  const bool mjpeg = p.Compression == kCompressionMjpeg;
  auto raz = [&] {
    o.EtatRtsp = 0;
    o.NumeroCSeq = 1;
    o.NumeroSession = 0;
    o.LigneSession[0] = 0;
  };
  if (p.Compression == kCompressionH264 && p.ProtocoleMp4 != kMp4EneoV2) {
    if (p.ProtocoleH264 == kH264Brickcom) {
      raz();
      o.EtatRtsp = 1;
      return Texte(
          "OPTIONS rtsp://%.20s:%d/Session=%08d/channel%d RTSP/1.0\r\nCSeq: %d\r\n"
          "User-Agent: TOVANE KP9\r\n\r\n",
          h, p.PortRtsp, o.NumeroSession, p.Canal, o.NumeroCSeq);
    }
    if (p.ProtocoleH264 == kH264Dynlan) {
      // The sequence number goes on counting across connections here.
      o.EtatRtsp = 2;
      return Texte(
          "DESCRIBE rtsp://%.20s:%d/h264/media.amp RTSP/1.0\r\nCSeq: %d\r\n"
          "User-Agent: Axis AMC\r\nAccept: application/sdp\r\nAuthorization: Basic %.100s\r\n\r\n",
          h, p.PortRtsp, o.NumeroCSeq, b64);
    }
  }
  // A Brickcom code in either field opens with OPTIONS, whatever the compression.
  // DescribeApresOptions makes the same test and has to stay in step with it, or state 1 would
  // have no request to send.
  if (p.ProtocoleMp4 == kMp4Brickcom || p.ProtocoleH264 == kH264Brickcom) {
    raz();
    o.EtatRtsp = 1;
    return Texte(
        "OPTIONS rtsp://%.20s:%d/Session=%08d/channel%d RTSP/1.0\r\nCSeq: %d\r\n"
        "User-Agent: TOVANE KP9\r\n\r\n",
        h, p.PortRtsp, o.NumeroSession, p.Canal, o.NumeroCSeq);
  }
  if (p.ProtocoleMp4 == kMp4Thermovision) {
    raz();
    o.PortRtcpServeur = 0;
    o.EtatRtsp = 1;
    return Texte("OPTIONS * RTSP/1.0\r\nCSeq: %d\r\nUser-Agent: TOVANE KP9\r\n\r\n", o.NumeroCSeq);
  }
  // The remaining variants skip OPTIONS and number their requests 5, 6 and 7 for DESCRIBE, SETUP
  // and PLAY.
  o.NumeroCSeq = 5;
  o.LigneSession[0] = 0;
  o.PortRtcpServeur = 0;
  o.EtatRtsp = 2;
  const int c = o.NumeroCSeq;
  const int port = p.PortRtsp;
// Common end of many requests, also used by RequeteSetup and RequetePlay. It holds the last
// conversion of the format, so the credential text must be the last argument wherever it is used.
#define KP_FIN_AXIS \
  "User-Agent: Axis AMC\r\nAccept: application/sdp\r\nAuthorization: Basic %.100s\r\n\r\n"
  switch (p.ProtocoleMp4) {
    case kMp4Planet:
      if (p.Compression == kCompressionMp4)
        return Texte(
            "DESCRIBE rtsp://%.20s:%d/mpeg4/media.amp?resolution=vga/trackID=1 RTSP/1.0\r\n"
            "CSeq: %d\r\nTransport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "DESCRIBE rtsp://%.20s:%d/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
          "CSeq: %d\r\nTransport: RTP/AVP/TCP;unicast\r\nUser-Agent: amtk\r\n\r\n",
          h, port, c);
    case kMp4Ttlink:
      return Texte("DESCRIBE rtsp://%.20s/video.mp4 RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h, c,
                   b64);
    case kMp4Digitus:
      if (mjpeg)
        return Texte("DESCRIBE rtsp://%.20s/live/mjpeg RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h, c,
                     b64);
      return Texte("DESCRIBE rtsp://%.20s/live/mpeg4 RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h, c,
                   b64);
    case kMp4Vivotek:
      return Texte("DESCRIBE rtsp://%.20s:%d/live.sdp RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h,
                   port, c, b64);
    case kMp4Eneo:
      return Texte("DESCRIBE rtsp://%.20s:%d/video RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h, port,
                   c, b64);
    case kMp4EneoV2:
      if (mjpeg)
        return Texte("DESCRIBE rtsp://%.20s:%d/1/stream2 RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h,
                     port, c, b64);
      return Texte("DESCRIBE rtsp://%.20s:%d/1/stream1 RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, h,
                   port, c, b64);
    case kMp4Ivs:
      if (mjpeg)
        return Texte(
            "DESCRIBE rtsp://%.20s:%d/ch0_unicast_secondstream RTSP/1.0\r\nCSeq: "
            "%d\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "DESCRIBE rtsp://%.20s:%d/ch0_unicast_firststream RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    default:
      return Texte("DESCRIBE /mpeg4/%d/media.amp RTSP/1.0\r\nCSeq: %d\r\n" KP_FIN_AXIS, p.Voie, c,
                   b64);
  }
}

// Needed just for the variants that open with OPTIONS; with their count restarted at 1, this
// request carries CSeq 2.
std::string DescribeApresOptions(const TH_RecupVideo& o, const TParamRtsp& p) {
  if (p.ProtocoleMp4 == kMp4Brickcom || p.ProtocoleH264 == kH264Brickcom)
    return Texte(
        "DESCRIBE rtsp://%.20s:%d/Session=%08d/channel%d RTSP/1.0\r\nCSeq: %d\r\n"
        "Accept: application/sdp\r\nUser-Agent: TOVANE KP9\r\n\r\n",
        p.Adresse, p.PortRtsp, o.NumeroSession, p.Canal, o.NumeroCSeq);
  if (p.ProtocoleMp4 == kMp4Thermovision)
    return Texte(
        "DESCRIBE rtsp://%.20s RTSP/1.0\r\nCSeq: %d\r\nAccept: application/sdp\r\n"
        "User-Agent: TOVANE KP9\r\n\r\n",
        p.Adresse, o.NumeroCSeq);
  return std::string();
}

// The path must name the same stream as the DESCRIBE and the PLAY of the variant, usually with a
// track added. Brickcom and Ivs ask for channels 0-1, which CanalEntrelace can fall back on; the
// other variants that stream over the connection leave the choice to the camera.
std::string RequeteSetup(const TH_RecupVideo& o, const TParamRtsp& p, const char* b64) {
  const char* h = p.Adresse;
  const int port = p.PortRtsp;
  const int c = o.NumeroCSeq;
  const bool mjpeg = p.Compression == kCompressionMjpeg;
  switch (VarianteDe(p)) {
    case Variante::Brickcom:
      return Texte(
          "SETUP rtsp://%.20s/channel%d/track1 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nUser-Agent: TOVANE KP9\r\n\r\n",
          h, p.Canal, c);
    case Variante::H264Dynlan:
      return Texte(
          "SETUP rtsp://%.20s:%d/h264/media.amp/trackID=1 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    case Variante::Planet:
      if (p.Compression == kCompressionMp4)
        return Texte(
            "SETUP rtsp://%.20s:%d/mpeg4/media.amp?resolution=vga/trackID=1 RTSP/1.0\r\n"
            "CSeq: %d\r\nTransport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "SETUP rtsp://%.20s:%d/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
          "CSeq: %d\r\nTransport: RTP/AVP/TCP;unicast\r\nUser-Agent: amtk\r\n\r\n",
          h, port, c);
    // The two ports are those that LieSocketRtp and ModeUdp bind later; the camera sends its
    // stream to the first.
    case Variante::Ttlink:
      return Texte(
          "SETUP rtsp://%.20s/video.mp4/streamid=0 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP;unicast;client_port=%d-%d\r\n" KP_FIN_AXIS,
          h, c, p.PortRtp, p.PortRtp + 1, b64);
    case Variante::Digitus:
      if (mjpeg)
        return Texte(
            "SETUP rtsp://%.20s/live/mjpeg/track3 RTSP/1.0\r\nCSeq: %d\r\n"
            "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
            h, c, b64);
      return Texte(
          "SETUP rtsp://%.20s/live/mpeg4/track0 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, c, b64);
    case Variante::Vivotek:
      if (mjpeg)
        return Texte(
            "SETUP rtsp://%.20s:%d/live.sdp/trackID=3 RTSP/1.0\r\nCSeq: %d\r\n"
            "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "SETUP rtsp://%.20s:%d/live.sdp/trackID=1 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    case Variante::Eneo:
      return Texte(
          "SETUP rtsp://%.20s:%d/video RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    case Variante::EneoV2:
      if (mjpeg)
        return Texte(
            "SETUP rtsp://%.20s:%d/1/stream2/video RTSP/1.0\r\nCSeq: %d\r\n"
            "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "SETUP rtsp://%.20s:%d/1/stream1/video RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    case Variante::Thermovision:
      return Texte(
          "SETUP rtsp://%.20s/sid=96 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP;unicast;client_port=%d-%d\r\n\r\n",
          h, c, p.PortRtp, p.PortRtp + 1);
    case Variante::Ivs:
      if (mjpeg)
        return Texte(
            "SETUP rtsp://%.20s:%d/ch0_unicast_secondstream/track1 RTSP/1.0\r\nCSeq: %d\r\n"
            "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" KP_FIN_AXIS,
            h, port, c, b64);
      return Texte(
          "SETUP rtsp://%.20s:%d/ch0_unicast_firststream/track1 RTSP/1.0\r\nCSeq: %d\r\n"
          "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" KP_FIN_AXIS,
          h, port, c, b64);
    case Variante::Defaut:
      break;
  }
  return Texte(
      "SETUP /mpeg4/%d/media.amp/trackID=1 RTSP/1.0\r\nCSeq: %d\r\nUser-Agent: Axis AMC\r\n"
      "Transport: RTP/AVP/TCP;unicast\r\nAuthorization: Basic %.100s\r\n\r\n",
      p.Voie, c, b64);
}

// Must follow LitReponseSetup, which fills the session line. That line is shortened in place here
// for five of the variants: "Session: 12345;timeout=60" goes out as "Session: 12345".
std::string RequetePlay(TH_RecupVideo& o, const TParamRtsp& p, const char* b64) {
  const char* h = p.Adresse;
  const int port = p.PortRtsp;
  const int c = o.NumeroCSeq;
  const bool mjpeg = p.Compression == kCompressionMjpeg;
  const Variante v = VarianteDe(p);
  if (v == Variante::H264Dynlan || v == Variante::Ttlink || v == Variante::Eneo ||
      v == Variante::EneoV2 || v == Variante::Ivs) {
    // The session line loses its time-out parameter.
    if (char* pv = std::strchr(o.LigneSession, ';')) *pv = 0;
  }
  // The stored text includes the header name, so the formats insert it as a complete line.
  const char* s = o.LigneSession;
  switch (v) {
    case Variante::Brickcom:
      return Texte(
          "PLAY rtsp://%.20s/channel%d RTSP/1.0\r\nCSeq: %d\r\nRange: npt=0.000-\r\n"
          "User-Agent: TOVANE KP9\r\n\r\n",
          h, p.Canal, c);
    case Variante::H264Dynlan:
      return Texte(
          "PLAY rtsp://%.20s:%d/h264/media.amp RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n"
          "Transport: RTP/AVP/TCP;unicast\r\n" KP_FIN_AXIS,
          h, port, c, s, b64);
    case Variante::Planet:
      if (p.Compression == kCompressionMp4)
        return Texte(
            "PLAY rtsp://%.20s:%d/mpeg4/media.amp?resolution=vga/trackID=1 RTSP/1.0\r\n"
            "CSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS,
            h, port, c, s, b64);
      return Texte(
          "PLAY rtsp://%.20s:%d/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
          "CSeq: %d\r\n%.40s\r\nUser-Agent: amtk\r\n\r\n",
          h, port, c, s);
    case Variante::Ttlink:
      return Texte("PLAY rtsp://%.20s/video.mp4 RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS, h,
                   c, s, b64);
    case Variante::Digitus:
      if (mjpeg)
        return Texte("PLAY rtsp://%.20s/live/mjpeg RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS,
                     h, c, s, b64);
      return Texte("PLAY rtsp://%.20s/live/mpeg4 RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS, h,
                   c, s, b64);
    case Variante::Vivotek:
      return Texte("PLAY rtsp://%.20s:%d/live.sdp RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS, h,
                   port, c, s, b64);
    case Variante::Eneo:
      return Texte("PLAY rtsp://%.20s:%d/video RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS, h,
                   port, c, s, b64);
    case Variante::EneoV2:
      if (mjpeg)
        return Texte("PLAY rtsp://%.20s:%d/1/stream2 RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS,
                     h, port, c, s, b64);
      return Texte("PLAY rtsp://%.20s:%d/1/stream1 RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n" KP_FIN_AXIS,
                   h, port, c, s, b64);
    case Variante::Thermovision:
      return Texte(
          "PLAY rtsp://%.20s/sid=96 RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\nUser-Agent: TOVANE "
          "KP9\r\n\r\n",
          h, c, s);
    case Variante::Ivs:
      if (mjpeg)
        return Texte(
            "PLAY rtsp://%.20s:%d/ch0_unicast_secondstream RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n"
            "Range: npt=0.00-\r\n" KP_FIN_AXIS,
            h, port, c, s, b64);
      return Texte(
          "PLAY rtsp://%.20s:%d/ch0_unicast_firststream RTSP/1.0\r\nCSeq: %d\r\n%.40s\r\n"
          "Range: npt=0.00-\r\n" KP_FIN_AXIS,
          h, port, c, s, b64);
    case Variante::Defaut:
      break;
  }
  return Texte(
      "PLAY /mpeg4/%d/media.amp RTSP/1.0\r\nCSeq: %d\r\nUser-Agent: Axis AMC\r\n%.40s\r\n"
      "Accept: application/sdp\r\nAuthorization: Basic %.100s\r\n\r\n",
      p.Voie, c, s, b64);
#undef KP_FIN_AXIS
}

// Takes from the SETUP reply what the later steps need: the session line for the PLAY and, for UDP
// variants, the port for reports. The text must end with a zero. Without a session line in the
// reply, the stored one is left as it is.
void LitReponseSetup(TH_RecupVideo& o, const TParamRtsp& p, const char* reponse) {
  if (const char* s = std::strstr(reponse, "Session: ")) {
    std::size_t n = 0;
    // Up to the line end, whichever form it takes: the line goes back into the PLAY request.
    while (n < 40 && s[n] != 0 && s[n] != '\r' && s[n] != '\n') ++n;
    // Up to 40 characters and the zero are written, so LigneSession needs at least 41 bytes.
    std::memcpy(o.LigneSession, s, n);
    o.LigneSession[n] = 0;
  }
  // Cleared before the early returns, since 0 is what tells Connexion not to enter UDP mode. A
  // port kept from an earlier session would start it wrongly.
  o.PortRtcpServeur = 0;
  if (!VarianteUdp(p)) return;
  const char* sp = std::strstr(reponse, "server_port=");
  if (sp == nullptr) return;
  const char* tiret = sp;
  while (*tiret != 0 && *tiret != '-' && *tiret != '\r') ++tiret;
  // The second number of the pair is the one wanted: "server_port=6970-6971" gives 6971. The scan
  // stops at the end of the line, so a dash further down in the reply is not taken for the
  // separator.
  if (*tiret != '-') return;
  // The decimal number that starts the text after the "-" (at most 40 characters).
  const char* t = tiret + 1;
  const char* fin = t;
  while (fin - t < 40 && *fin != 0 && *fin != '\r') ++fin;
  while (t < fin && (*t == ' ' || *t == '\t')) ++t;
  std::int64_t valeur = 0;
  // The cap keeps a long run of digits from overflowing the value.
  for (; t < fin && *t >= '0' && *t <= '9'; ++t)
    valeur = std::min<std::int64_t>(valeur * 10 + (*t - '0'), 1000000);
  o.PortRtcpServeur = static_cast<std::int32_t>(valeur);
}

// Handles the bytes read after the PLAY, where the reply and the first packets may come together.
// It opens state 5 and leaves in BufferLecture only what still has to be processed, as
// TraiteFluxEntrelace expects.
void TraiteReponsePlay(TH_RecupVideo& o, const TParamRtsp& p, TFluxRtsp& flux, std::int32_t n) {
  const std::uint8_t* b = o.BufferLecture.get();
  const std::int32_t fin = FinEntetes(b, n);
  // These variants leave all packets to TraiteFluxEntrelace, as the loop below passes payloads on
  // unchanged. H.264, for one, has to be rebuilt by DepaquetteH264 first.
  const bool immediat = p.Compression == kCompressionH264 || p.ProtocoleMp4 == kMp4Thermovision ||
                        p.ProtocoleMp4 == kMp4Ttlink || p.ProtocoleMp4 == kMp4Digitus ||
                        p.ProtocoleMp4 == kMp4Ivs;
  if (immediat) {
    // What followed the reply in this read is the start of the stream.
    o.EtatRtsp = 5;
    flux.DerniereImage = Horloge::now();
    if (fin >= 0)
      Garde(o, fin + 4, n);
    else
      o.LongueurLecture = 0;
    return;
  }
  if (fin < 0) {  // the reply is not complete yet
    o.LongueurLecture = 0;
    return;
  }
  // The first packets, read with the reply: 4 bytes of interleaved header and 12 of RTP
  // header before each payload, whatever the variant. Packets of another channel than the
  // video's are skipped by their own length.
  std::int32_t pos = fin + 4;
  while (n - pos >= 4 && b[pos] == '$' && !o.CameraInutile()) {
    if (!flux.CanalConnu) {
      // The lowest bit is cleared because the video uses the even channel of its pair: a first
      // packet on channel 3 gives 2.
      flux.CanalVideo = static_cast<std::uint8_t>(b[pos + 1] & 0xFE);
      flux.CanalConnu = true;
    }
    const std::int32_t longueur = Longueur16(b + pos);
    if (b[pos + 1] != flux.CanalVideo) {
      if (pos + 4 + longueur > n) break;
      pos += 4 + longueur;
      continue;
    }
    // The length field includes the 12-byte RTP header: 1412 means 1400 bytes of payload, and the
    // next packet starts 1416 bytes further on. A packet with nothing behind its header ends the
    // loop.
    const std::int32_t l = (longueur - 12) & 0xFFFF;
    if (l == 0 || pos + 16 + l > n) break;
    o.AjouteDonnees(b + pos + 16, l);
    flux.DerniereImage = Horloge::now();
    pos += 16 + l;
    // Less than 17 bytes cannot hold the two headers and one byte of payload.
    if (n - pos < 17) break;
  }
  // An incomplete packet waits for the next read.
  Garde(o, pos, n);
  if (o.EtatRtsp != 5) flux.DerniereImage = Horloge::now();
  o.EtatRtsp = 5;
}

// Walks the "$" frames in the LongueurLecture bytes held, joins the payloads of the video channel
// and hands them on in one call. The unfinished tail moves to the start of BufferLecture, where
// EtapeFlux appends the next read.
void TraiteFluxEntrelace(TH_RecupVideo& o, const TParamRtsp& p, TFluxRtsp& flux) {
  std::uint8_t* const b = o.BufferLecture.get();
  const std::int32_t n = std::min<std::int32_t>(o.LongueurLecture, p.TailleTravail);
  if (n <= 0) {
    o.LongueurLecture = 0;
    return;
  }
  // Used when this variant did not get UDP ports. Each read is taken as one packet and loses its
  // 12-byte header, so nothing is carried over.
  if (p.ProtocoleMp4 == kMp4Thermovision) {  // packets on the RTSP connection, unframed
    if (n > 12) {
      o.AjouteDonnees(b + 12, n - 12);
      flux.DerniereImage = Horloge::now();
    }
    o.LongueurLecture = 0;
    return;
  }
  std::int32_t pos = 0;
  // A packet starts with "$": anything else before one is dropped.
  while (pos < n && b[pos] != '$') ++pos;
  if (pos == n) {
    o.LongueurLecture = 0;
    return;
  }
  const bool eneoMp4 = p.Compression == kCompressionMp4 && p.ProtocoleMp4 == kMp4Eneo;
  if (eneoMp4 && n - pos >= 2 && b[pos + 1] == 2) {
    if (n - pos < 84) {  // the leading block is skipped once it is whole
      Garde(o, pos, n);
      return;
    }
    // pos may now equal n; the test below then makes Garde keep nothing.
    pos += 84;
  }
  if (n - pos < 4) {
    Garde(o, pos, n);
    return;
  }
  if (!flux.CanalConnu) {
    // No channel from the SETUP exchange: the video's RTP is on the even channel of its pair.
    flux.CanalVideo = static_cast<std::uint8_t>(b[pos + 1] & 0xFE);
    flux.CanalConnu = true;
  }
  // moins is what the length field counts ahead of the payload, h the distance from "$" to the
  // payload. Normally they are 12 and 4 + 12 = 16. For the two cases with h = 24 the length leaves
  // 8 bytes uncounted: a length of 1012 gives 1000 bytes of payload and a step of 1024. Changing
  // one value without the other loses the framing.
  const std::int32_t moins = eneoMp4 ? 48 : 12;
  const bool ivs = p.ProtocoleMp4 == kMp4Ivs;
  std::int32_t h = 16;
  if ((p.Compression == kCompressionMjpeg && p.ProtocoleMjpeg == kMjpegBrickcom) ||
      (p.Compression == kCompressionH264 && VarianteDe(p) == Variante::H264Dynlan))
    h = 24;
  if (eneoMp4) h = 52;

  o.LongueurAssemblage = 0;
  bool toutJeter = false;
  bool premier = true;
  while (n - pos >= 4) {
    if (b[pos] != '$') break;  // lost framing: found again at the next read
    const std::int32_t longueur = Longueur16(b + pos);
    if (b[pos + 1] != flux.CanalVideo) {
      // Another channel (RTCP): skipped whole once it is complete.
      if (pos + 4 + longueur > n) break;
      pos += 4 + longueur;
      continue;
    }
    const std::int32_t l = (longueur - moins) & 0xFFFF;
    // For Ivs a length of 5012 still passes with 5000 bytes of payload, while 5013 ends the
    // connection through the empty-read count. In both cases here the bytes held are dropped, but
    // the payloads already assembled are still handed on below.
    if (l == 0 || (ivs && l > 5000)) {
      if (ivs) o.LecturesVides = 4;  // the connection ends
      toutJeter = true;
      break;
    }
    if (pos + h + l > n) break;  // kept for the next read
    if (o.CameraInutile()) break;
    // The pause separates the packets of one pass, so the first goes through without waiting; a
    // delay of 0 turns it off.
    if (!premier) {
      const int pause = DelaisMoteur.DelaisRtsp.Paquet;
      if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    premier = false;
    AjoutePaquet(o, p, flux, b + pos, b + pos + h, l);
    // Moves on even if the payload found no room in the assembly, so that the next frame is still
    // met at its "$".
    pos += h + l;
  }
  // DerniereImage advances only when some payload came out. A fragmented H.264 unit yields nothing
  // until its last piece, so the picture time-out has to be longer than a large unit takes to
  // arrive.
  if (o.LongueurAssemblage > 0) {
    o.AjouteDonnees(o.BufferAssemblage.get(), o.LongueurAssemblage);
    o.LongueurAssemblage = 0;
    flux.DerniereImage = Horloge::now();
  }
  if (toutJeter)
    o.LongueurLecture = 0;
  else
    Garde(o, pos, n);
}

// Passes on the payload of one datagram without gathering or reordering. An empty datagram does
// not clear the fault, though RecoitRtp counts it.
void TraiteDatagrammeRtp(TH_RecupVideo& o, std::int64_t n) {
  const std::uint8_t* b = o.BufferLecture.get();
  if (n > 0) {
    o.Defaut = 0;
    // A payload that opens with a visual object sequence has a longer header before it.
    const std::int64_t entete =
        (n >= 16 && b[12] == 0 && b[13] == 0 && b[14] == 1 && b[15] == 0xB0) ? 40 : 12;
    // A 1052-byte datagram gives 1040 bytes normally, and 1012 when 00 00 01 B0 follows the RTP
    // header. One that holds no more than its header gives nothing.
    if (n > entete) o.AjouteDonnees(b + entete, static_cast<std::int32_t>(n - entete));
  }
  o.LongueurLecture = 0;
}

// Waits once for a datagram, then takes those already queued without waiting, and returns how many
// came. The limit of 64 hands control back to RecoitPendant, which watches the time and
// termination even under a steady flow.
int RecoitRtp(TH_RecupVideo& o, const TParamRtsp& p, int attenteMs) {
  int recus = 0;
  if (!o.SocketRtp.IsOpen() || !o.BufferLecture) {
    // Uses up the waiting time that Receive would have taken; otherwise the caller would spin
    // until its period is over. The error case at the end sleeps for the same reason.
    Dort(o, attenteMs);
    return 0;
  }
  std::int64_t n = o.SocketRtp.Receive(o.BufferLecture.get(),
                                       static_cast<std::size_t>(p.TailleTravail), attenteMs);
  while (n >= 0) {
    o.DerniereReception = Maintenant();
    TraiteDatagrammeRtp(o, n);
    if (++recus >= 64) break;
    n = o.SocketRtp.Receive(o.BufferLecture.get(), static_cast<std::size_t>(p.TailleTravail), 0);
  }
  if (n == plat::net::UdpSocket::kError) Dort(o, attenteMs);
  return recus;
}

// Fills a fixed report whose fields sit at hand-counted offsets: the name occupies 18 to 44 and
// the tool text 47 to 60. The two assertions guard those counts, so a change to either text means
// moving all that follows and correcting the stored lengths.
void ConstruitRapportRtcp(std::uint8_t (&r)[kTailleRapportRtcp]) {
  static constexpr char kCname[] = "operateur@poste-reglage.kp9";
  static_assert(sizeof kCname - 1 == 27);
  static constexpr char kOutil[] = "TOVANE KP9 1.0";
  static_assert(sizeof kOutil - 1 == 14);
  // Bytes not written below stay zero, including the end of the item list.
  std::memset(r, 0, sizeof r);
  const std::uint8_t entete[] = {0x80, 201,  0x00, 0x01, 0x14, 0x0A, 0x02, 0xD2, 0x81,
                                 202,  0x00, 0x0E, 0x14, 0x0A, 0x02, 0xD2, 1,    27};
  std::memcpy(r, entete, sizeof entete);
  std::memcpy(r + 18, kCname, 27);
  // The system's name and version as a tool item (RFC 3550 item 6), which the SDES length
  // already counts.
  r[45] = 6;
  r[46] = 14;
  std::memcpy(r + 47, kOutil, 14);
  r[61] = 8;
  r[62] = 4;
  r[63] = 2;
  r[64] = 'P';
  r[65] = 'S';
  r[66] = '1';
}

// Needs the server port from LitReponseSetup, which ModeUdp guarantees because it is entered only
// when that port is known. A failed send is ignored, and for Thermovision the next report follows
// after the usual period.
void EnvoieRapportRtcp(TH_RecupVideo& o, const TParamRtsp& p) {
  std::uint8_t rapport[kTailleRapportRtcp];
  ConstruitRapportRtcp(rapport);
  const int portLocal = p.PortRtp + 1;
  // Once the RTCP socket holds the local port, the report leaves through it; otherwise the
  // report socket takes the port for the time of one send.
  if (o.SocketRtcp.IsOpen() && o.SocketRtcp.LocalPort() == portLocal) {
    o.SocketRtcp.SendTo(p.Adresse, o.PortRtcpServeur, rapport, sizeof rapport);
    return;
  }
  o.SocketRapportRtcp.Close();
  if (o.SocketRapportRtcp.Bind("0.0.0.0", portLocal))
    o.SocketRapportRtcp.SendTo(p.Adresse, o.PortRtcpServeur, rapport, sizeof rapport);
  // Closing at once frees the local port, which ModeUdp binds for SocketRtcp shortly after the
  // first report.
  o.SocketRapportRtcp.Close();
}

// Entry point of a session; it returns when the connection is over, and reconnecting is up to the
// caller. Missing work buffers, a lock that cannot be taken or buffers that are too small end it
// without any network traffic.
void SessionRtsp(TH_RecupVideo& objet, const std::string& identifiants) {
  if (!objet.BufferLecture || !objet.BufferAssemblage) return;
  try {
    TParamRtsp p;
    if (VerrouCamera(objet.NoCamera) != 0) return;
    // The lock covers the copy alone, not the network work that follows. Nothing between taking
    // and releasing it may return or throw, or the slot would stay locked.
    p = ParamRtsp(objet);
    LibereCamera(objet.NoCamera);
    // Four reads' worth, 6000 bytes, is the least accepted; EtapeFlux needs room for a full read
    // behind the bytes it still holds.
    if (p.TailleTravail < 4 * kLectureFlux) return;
    const std::string base64 = objet.EncodeBase64(kModeBase64Standard, identifiants.c_str());
    Connexion(objet, p, base64);
  } catch (...) {
    // An exception, such as a failed allocation while a request is built, ends this session and
    // does not reach the acquisition thread's loop.
    objet.VideImageFraiche();
  }
}
