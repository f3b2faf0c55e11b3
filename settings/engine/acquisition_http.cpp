/*
 * Runs one acquisition pass for a camera read over HTTP or by a direct TCP request and hands the
 * received bytes to AjouteDonnees. A pass first copies the camera's settings under the data lock
 * and then works from that copy. SessionHttp checks the paths, connects, sends the request and
 * stays in BoucleFlux, which reads the connection or, for the pushed kind, a UDP socket.
 * SessionPhotoCookie first obtains a cookie, then requests picture after picture. The work buffers
 * and LigneCookie belong to the acquisition object and are shared by these steps.
 */
#include "settings/engine/acquisition_http.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <thread>

#include "platform/net/udp_socket.h"
#include "suite/history.h"
#include "settings/engine/base64.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"

namespace {

using Horloge = std::chrono::steady_clock;

long long MsDepuis(Horloge::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - t).count();
}

// Waits ms milliseconds in short steps, ending early when the thread is told to terminate.
void Attente(TH_RecupVideo& objet, int ms) {
  const auto fin = Horloge::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  while (!objet.Terminated()) {
    const long long reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(reste, 10)));
  }
}

void Dort1ms() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The end-of-image marker FF D9 at any position where both bytes fit.
bool ContientFinImage(const std::uint8_t* d, std::int64_t n) {
  for (std::int64_t i = 0; i + 1 < n; ++i)
    if (d[i] == 0xFF && d[i + 1] == 0xD9) return true;
  return false;
}

// Compares raw bytes, so zero bytes in the data do not stop the search, and case matters. Null
// when the pattern is empty, longer than the data or absent.
const std::uint8_t* Cherche(const std::uint8_t* d, std::size_t n, const char* motif) {
  const std::size_t m = std::strlen(motif);
  if (m == 0 || n < m) return nullptr;
  for (std::size_t i = 0; i + m <= n; ++i)
    if (std::memcmp(d + i, motif, m) == 0) return d + i;
  return nullptr;
}

// A printf pattern filled into a text (the request texts are far below the bound).
template <class... A>
std::string Formate(const char* motif, A... args) {
  char texte[1024];
  const int n = std::snprintf(texte, sizeof texte, motif, args...);
  // snprintf returns the length the full text would have had, so it is limited to what the array
  // holds: for a return of 1500, 1023 characters are taken. An error gives an empty text.
  if (n <= 0) return std::string();
  return std::string(texte, static_cast<std::size_t>(std::min<int>(n, sizeof texte - 1)));
}

// Fault step: the preview empties, the camera is marked in fault and the connection closed.
void EtapeDefaut(TH_RecupVideo& objet, plat::net::TcpClient& connexion) {
  objet.VideImageFraiche();
  objet.Defaut = 1;
  connexion.Close();
  // The wait comes last, with the connection already closed, and keeps a camera that fails at once
  // from being retried without pause.
  Attente(objet, DelaisMoteur.DelaisHttp.Defaut);
}

// History line of a connection error; the detail is the error's own text, which never holds
// credentials.
void HistoriqueErreur(TH_RecupVideo& objet, const char* detail) {
  char nom[sizeof objet.NomCamera];
  std::snprintf(nom, sizeof nom, "%.30s", objet.NomCamera);
  EcritHistorique("Etat Cam\xE9ra", 'E', "", 1, nom, detail);
}

// The encoded credentials, copied out of the object's scratch buffer at once.
std::string EncodeIdentifiants(TH_RecupVideo& objet, const std::string& identifiants) {
  return std::string(objet.EncodeBase64(kModeBase64Standard, identifiants.c_str()));
}

bool Connecte(plat::net::TcpClient& connexion, const TCameraHttp& camera) {
  return connexion.Connect(camera.Adresse, camera.Port, DelaisMoteur.DelaisHttp.Connexion);
}

// The connection is usable: open and not closed by the camera.
bool Active(const plat::net::TcpClient& connexion) {
  return connexion.IsOpen() && !connexion.PeerClosed();
}

void EnvoiePousseeArret(plat::net::TcpClient& connexion, const TCameraHttp& camera,
                        const std::string& b64) {
  // The result of the send is not used and no reply is read: the callers go on the same way
  // whether or not the request went out.
  connexion.SendAll(RequeteFluxHttp(camera.CgiMp4Stop.c_str(), camera.Adresse.c_str(), b64.c_str()),
                    DelaisMoteur.DelaisHttp.Lecture);
}

// An error of a read, distinct from the other errors of a session.
struct ErreurLecture : std::exception {
  const char* what() const noexcept override { return "Erreur de lecture du flux"; }
};
// Thrown by SessionHttp before the stream loop, so its outer handler records it and runs the fault
// step.
struct ErreurEcriture : std::exception {
  const char* what() const noexcept override { return "Erreur d'envoi de la requ\xEAte"; }
};

}  // namespace

// The precisions bound each part whatever the settings hold. Base64 turns 3 bytes into 4
// characters, so the 100 characters left for the credentials carry 75 bytes; a longer text is cut.
std::string RequeteFluxHttp(const char* chemin, const char* adresse, const char* b64) {
  return Formate("GET %.100s HTTP/1.1\r\nHost: %.20s\r\nAuthorization: Basic %.100s\r\n\r\n",
                 chemin, adresse, b64);
}

// A null b64OuNull selects the form without Authorization, which ConnexionIndex uses for its first
// probe. Both forms ask the camera to close after its reply, so each probe needs its own
// connection.
std::string RequeteIndexHttp(const char* adresse, const char* b64OuNull) {
  if (b64OuNull == nullptr)
    return Formate("GET %.100s HTTP/1.1\r\nConnection: Close\r\nHost: %.20s\r\n\r\n", "/index.html",
                   adresse);
  return Formate(
      "GET %.100s HTTP/1.1\r\nConnection: Close\r\nHost: %.20s\r\nAuthorization: Basic "
      "%.100s\r\n\r\n",
      "/index.html", adresse, b64OuNull);
}

// ligneCookie goes in as a whole header line, name included, and must hold no line break; a text
// from ExtraitLigneCookie meets this and the bound of 80 characters.
std::string RequeteImageCookie(const char* adresse, const char* b64, const char* ligneCookie) {
  return Formate(
      "GET %.100s HTTP/1.1\r\nHost: %.20s\r\nAuthorization: Basic %.100s\r\n%.80s\r\n\r\n",
      "/liveimg.cgi", adresse, b64, ligneCookie);
}

bool LitCameraHttp(TH_RecupVideo& objet, TCameraHttp& c) {
  // The lock is held for the copy alone, not during network work. When it is refused, c stays as
  // it was and the callers return at once.
  if (VerrouCamera(objet.NoCamera) != 0) return false;
  c.Nom.assign(objet.NomCamera, strnlen(objet.NomCamera, sizeof objet.NomCamera));
  c.Adresse = objet.AdresseIp;
  c.Port = objet.PortHttp;
  c.Compression = objet.Compression;
  c.ProtocoleMp4 = objet.ProtocoleMp4;
  c.ProtocoleMjpeg = objet.ProtocoleMjpeg;
  c.ProtocoleH264 = objet.ProtocoleH264;
  c.CgiMp4 = objet.CgiMp4;
  c.CgiMp4Stop = objet.CgiMp4Stop;
  c.CgiMjpeg = objet.CgiMjpeg;
  c.CgiH264 = objet.CgiH264;
  c.ModePhoto = objet.ModePhoto != 0;
  c.SansEntete = objet.SansEntete != 0;
  c.AvecEnteteH264 = objet.AvecEnteteH264 != 0;
  // Zero stands for a missing buffer; the sessions test this size before they touch either
  // pointer.
  c.TailleTravail = (objet.BufferLecture && objet.BufferAssemblage)
                        ? std::max<std::int32_t>(objet.TailleBufferTravail, 0)
                        : 0;
  LibereCamera(objet.NoCamera);
  return true;
}

// Expects n new bytes already read at position longueur of BufferLecture, behind those held from
// the previous call. Removes the headers, delivers all but a tail and returns the number of bytes
// now held, which is where the next read must start.
std::int32_t RetireEntetesH264(TH_RecupVideo& objet, std::int32_t longueur, std::int32_t n) {
  std::uint8_t* b = objet.BufferLecture.get();
  longueur += n;
  if (longueur > 29) {
    std::int32_t i = 0;
    // The bound keeps p[23] inside the data: with 100 bytes, i stops at 75 and the last byte
    // looked at is number 98.
    while (i < longueur - 24) {
      const std::uint8_t* p = b + i;
      // The four characters alone could occur in picture data; the 0x14 and the 0, 0, 0, 1 from
      // offset 20 must match as well before anything is cut out.
      if (p[0] == '3' && p[1] == '2' && p[2] == '9' && p[3] == '7' && p[4] == 0x14 && p[20] == 0 &&
          p[21] == 0 && p[22] == 0 && p[23] == 1) {
        std::memmove(b + i, b + i + kTailleEnteteH264,
                     static_cast<std::size_t>(longueur - i - kTailleEnteteH264));
        longueur -= kTailleEnteteH264;
        continue;  // the bytes moved up are examined at the same position
      }
      ++i;
    }
  }
  // The last kReserveH264 bytes are held back because a header may be split between two reads;
  // once its first part was delivered it could no longer be removed. The tail moves to the front,
  // where the next read joins it.
  if (longueur > kReserveH264) {
    objet.AjouteDonnees(b, longueur - kReserveH264);
    std::memmove(b, b + longueur - kReserveH264, kReserveH264);
    longueur = kReserveH264;
  }
  objet.LongueurLecture = longueur;
  return longueur;
}

// Appends n bytes of the reading buffer to the assembly buffer, cuts out the complete headers and
// delivers all but the last kTailleEnteteMjpeg bytes. The count of held bytes is a field of the
// object, so the tail carries over from call to call.
void RetireEntetesMjpeg(TH_RecupVideo& objet, std::int32_t n) {
  std::uint8_t* a = objet.BufferAssemblage.get();
  const std::int32_t taille = objet.TailleBufferTravail;
  std::int32_t& l = objet.LongueurAssemblage;
  // When the new bytes do not fit, the held ones are dropped rather than written past the end:
  // with a size of 1000, 600 held and 500 new, l restarts at 0 and becomes 500.
  if (l < 0 || static_cast<std::int64_t>(l) + n > taille) l = 0;
  if (n > taille) n = taille;  // a read never exceeds the buffer; kept inside it regardless
  std::memcpy(a + l, objet.BufferLecture.get(), static_cast<std::size_t>(n));
  l += n;
  for (;;) {
    // Each removal starts the search again from the front, so several headers in one read are all
    // taken out.
    std::int32_t i = 0;
    bool trouve = false;
    for (; i < l - 4; ++i) {
      if (a[i] == 'M' && a[i + 1] == 'J' && a[i + 2] == 'P' && a[i + 3] == 'G') {
        trouve = true;
        break;
      }
    }
    // A header that is not followed by data yet starts within the last kTailleEnteteMjpeg bytes,
    // exactly the tail kept below, so the next call finds it again.
    if (!trouve || i + kTailleEnteteMjpeg >= l) break;  // none, or not complete yet
    std::memmove(a + i, a + i + kTailleEnteteMjpeg,
                 static_cast<std::size_t>(l - i - kTailleEnteteMjpeg));
    l -= kTailleEnteteMjpeg;
  }
  if (l > kTailleEnteteMjpeg) {
    objet.AjouteDonnees(a, l - kTailleEnteteMjpeg);
    std::memmove(a, a + l - kTailleEnteteMjpeg, kTailleEnteteMjpeg);
    l = kTailleEnteteMjpeg;
  }
  objet.LongueurLecture = 0;
}

// Turns the first Set-Cookie header into the line to send back: "Set-Cookie: id=42; path=/" gives
// "Cookie: id=42". The semicolon is looked for after the 11 characters of the header name, and the
// copy starts 4 characters in, past "Set-".
std::string ExtraitLigneCookie(const char* texte, std::size_t longueur) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(texte);
  const std::uint8_t* p = Cherche(d, longueur, "Set-Cookie:");
  if (p == nullptr) return std::string();
  // The cookie ends at its ";" on the header's own line; a line without one gives nothing, so
  // that the following headers never become part of the line sent back.
  const std::uint8_t* fin = d + longueur;
  for (const std::uint8_t* q = p + 11; q < fin; ++q) {
    if (*q == '\r' || *q == '\n' || *q == 0) return std::string();
    if (*q == ';') {
      const std::uint8_t* debut = p + 4;  // "Cookie:"
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(q - debut), 80);
      return std::string(reinterpret_cast<const char*>(debut), n);
    }
  }
  // The data ended before the semicolon; ConnexionIndex tries again with the longer text after its
  // next read.
  return std::string();
}

void OuvreUdpCgi(TH_RecupVideo& objet) {
  // An existing socket is kept, so this may be called at every pass. Each camera has its own port,
  // the base plus its number. Release hands the descriptor to the object, which keeps it until
  // ArreteFluxCgi closes it; a failed Bind leaves -1.
  if (objet.SocketUdpCgi != -1) return;
  plat::net::UdpSocket recepteur;
  if (recepteur.Bind("", kPortUdpCgiBase + objet.NoCamera))
    objet.SocketUdpCgi = recepteur.Release();
}

// Stops a pushed stream: the local socket is closed first, then the camera is asked to stop over a
// short connection of its own. Every early return therefore leaves SocketUdpCgi at -1.
void ArreteFluxCgi(TH_RecupVideo& objet) {
  if (objet.SocketUdpCgi != -1) {
    plat::net::UdpSocket::CloseDescriptor(objet.SocketUdpCgi);
    objet.SocketUdpCgi = -1;
  }
  TCameraHttp camera;
  if (!LitCameraHttp(objet, camera)) return;
  std::string login, motDePasse;
  // Login and password are not in the TCameraHttp copy, so the lock is taken a second time. It is
  // released before connecting, which may last as long as the connection delay.
  if (VerrouCamera(objet.NoCamera) != 0) return;
  login.assign(objet.Login, strnlen(objet.Login, sizeof objet.Login));
  motDePasse.assign(objet.MotDePasse, strnlen(objet.MotDePasse, sizeof objet.MotDePasse));
  LibereCamera(objet.NoCamera);
  // Values refused by either check are not sent: the function ends before connecting.
  if (!objet.ControleIdentifiants.Accepte(camera.Nom.c_str(),
                                          {{"login", login}, {"mot de passe", motDePasse}}) ||
      !objet.ControleChemins.Accepte(camera.Nom.c_str(), {{"#CGI_MP4_STOP:", camera.CgiMp4Stop}}))
    return;
  const std::string b64 = EncodeIdentifiants(objet, IdentifiantsBasic(login, motDePasse));
  plat::net::TcpClient connexion;
  if (!Connecte(connexion, camera)) return;  // the camera is gone: nothing to stop
  EnvoiePousseeArret(connexion, camera, b64);
  // Nothing here waits for a reply, so the connection is held open a moment for the request to be
  // served.
  Attente(objet, DelaisMoteur.DelaisHttp.ArretFlux);
  connexion.Close();
}

namespace {

// Steps 4.x of the stream session on an open connection; returns when the session ends.
void BoucleFlux(TH_RecupVideo& objet, const TCameraHttp& camera, plat::net::TcpClient& connexion,
                const std::string& b64, Horloge::time_point debutConnexion) {
  // The pushed kind takes its stream from the UDP socket; its TCP connection must stay open but is
  // not read in this loop.
  const bool pousse =
      camera.Compression == kCompressionMp4 && camera.ProtocoleMp4 == kProtocoleMp4CgiRtp;
  const bool mjpeg = camera.Compression == kCompressionMjpeg;
  const bool h264 = camera.Compression == kCompressionH264;
  const std::int32_t taille = camera.TailleTravail;
  std::uint8_t* lecture = objet.BufferLecture.get();
  // The held count lives here: RazCamera may clear the object's copy from another thread at
  // any moment, and the buffer indexes must not follow it.
  std::int32_t longueur = 0;
  objet.LongueurLecture = 0;
  int erreurs = 0;
  unsigned passes = 0;
  auto derniere = Horloge::now();

  while (connexion.IsOpen() && !objet.Terminated()) {
    std::this_thread::yield();
    // The program's stop flag is read on one pass in eleven, Terminated and CameraInutile on every
    // pass.
    if (++passes % 11 == 0 && LitFinApplication()) return;
    if (objet.CameraInutile()) {
      if (pousse) EnvoiePousseeArret(connexion, camera, b64);
      return;
    }
    objet.EnvoieCommandePtz();

    if (pousse) {
      // A pushed stream is renewed by age, even while data arrives: the camera is told to stop, a
      // fresh socket is opened and the session returns, so that the next pass sends a new request.
      if (MsDepuis(debutConnexion) > DelaisMoteur.DelaisHttp.Renouvellement) {
        ArreteFluxCgi(objet);
        OuvreUdpCgi(objet);
        return;
      }
      if (objet.SocketUdpCgi < 0) {
        // No push socket (its port is taken): nothing can arrive; keep the checks going.
        Attente(objet, DelaisMoteur.DelaisHttp.Datagramme);
        continue;
      }
      // Only the camera's own datagrams are taken: the port is open to every host.
      const std::int64_t n = plat::net::UdpSocket::ReceiveFromOn(
          objet.SocketUdpCgi, camera.Adresse, objet.BufferAssemblage.get(),
          static_cast<std::size_t>(taille), DelaisMoteur.DelaisHttp.Datagramme);
      // A datagram counts only when something follows its header: one of kTailleEnteteUdpCgi + 500
      // bytes delivers 500. A shorter one changes nothing, not even Defaut.
      if (n > kTailleEnteteUdpCgi) {
        const auto utile = static_cast<std::int32_t>(n - kTailleEnteteUdpCgi);
        std::memcpy(lecture, objet.BufferAssemblage.get() + kTailleEnteteUdpCgi,
                    static_cast<std::size_t>(utile));
        objet.DerniereReception = Maintenant();
        objet.Defaut = 0;
        objet.AjouteDonnees(lecture, utile);
      } else if (n == plat::net::UdpSocket::kError) {
        // An error can come back at once, unlike a timeout; the wait keeps the loop from spinning.
        Attente(objet, DelaisMoteur.DelaisHttp.Datagramme);
      }
      // The pushed kind does not go past this point: the TCP reads and the silence test below
      // serve the other kinds.
      continue;
    }

    bool silence = !connexion.WaitReadable(mjpeg ? DelaisMoteur.DelaisHttp.DonneesMjpeg
                                                 : DelaisMoteur.DelaisHttp.DonneesAutres);
    if (!silence) {
      // Reads go behind the bytes held by RetireEntetesH264. These are at most kReserveH264, and
      // SessionHttp has required a larger buffer, so room remains for each read.
      const std::int32_t place = std::min<std::int32_t>(kLectureMaxHttp, taille - longueur);
      const std::int64_t n =
          place > 0 ? connexion.Receive(lecture + longueur, static_cast<std::size_t>(place),
                                        DelaisMoteur.DelaisHttp.Lecture)
                    : 0;
      if (n < 0) throw ErreurLecture();
      if (n > 0) {
        objet.DerniereReception = Maintenant();
        derniere = Horloge::now();
        objet.Defaut = 0;
        erreurs = 0;
        const auto lu = static_cast<std::int32_t>(n);
        // RetireEntetesMjpeg keeps its tail in the assembly buffer, so the reading buffer is free
        // again. The H.264 filter keeps its tail at the front of the reading buffer, and longueur
        // must follow it.
        if (camera.SansEntete) {
          RetireEntetesMjpeg(objet, lu);
          longueur = 0;
        } else if (h264 && camera.AvecEnteteH264) {
          longueur = RetireEntetesH264(objet, longueur, lu);
        } else {
          objet.AjouteDonnees(lecture, lu);
          // In photo mode a finished picture ends the session: the closed connection stops the
          // loop at its next test.
          if (camera.ModePhoto && ContientFinImage(lecture, lu)) connexion.Close();
          longueur = 0;
          objet.LongueurLecture = 0;
        }
      } else {
        // Readable without data, as after a close by the camera. Ten such reads in a row are
        // tolerated and the eleventh closes without marking a fault; a read with data resets the
        // count.
        Dort1ms();
        if (++erreurs > 10) {
          connexion.Close();
          return;
        }
      }
      continue;
    }
    // Nothing arrived.
    if (MsDepuis(derniere) >= DelaisMoteur.DelaisHttp.Silence) {
      objet.VideImageFraiche();
      objet.Defaut = 1;
      connexion.Close();
      Attente(objet, DelaisMoteur.DelaisHttp.Defaut);
      return;
    }
  }
}

}  // namespace

void SessionHttp(TH_RecupVideo& objet, const std::string& identifiants) {
  TCameraHttp camera;
  if (!LitCameraHttp(objet, camera)) return;
  plat::net::TcpClient connexion;
  if (camera.TailleTravail <= kReserveH264 + kTailleEnteteMjpeg) {
    // Without work buffers nothing can be read: a fault, retried by the next pass.
    EtapeDefaut(objet, connexion);
    return;
  }
  const bool pousse =
      camera.Compression == kCompressionMp4 && camera.ProtocoleMp4 == kProtocoleMp4CgiRtp;
  {
    const std::string& flux = camera.Compression == kCompressionMp4    ? camera.CgiMp4
                              : camera.Compression == kCompressionH264 ? camera.CgiH264
                                                                       : camera.CgiMjpeg;
    const char* cle = camera.Compression == kCompressionMp4    ? "#CGI_MP4:"
                      : camera.Compression == kCompressionH264 ? "#CGI_H264:"
                                                               : "#CGI_MJPEG:";
    // The paths enter the request as configured, so they are checked before connecting. The stop
    // path is submitted for the pushed kind alone, the one that sends it.
    if (!objet.ControleChemins.Accepte(
            camera.Nom.c_str(),
            {{cle, flux}, {"#CGI_MP4_STOP:", pousse ? camera.CgiMp4Stop : std::string()}})) {
      EtapeDefaut(objet, connexion);
      return;
    }
  }
  try {
    if (!Connecte(connexion, camera)) {
      EtapeDefaut(objet, connexion);
      return;
    }
    // BoucleFlux measures the renewal of a pushed stream from this moment.
    const auto debutConnexion = Horloge::now();
    // A camera of this kind chosen after the thread's start has no push socket yet.
    if (pousse) OuvreUdpCgi(objet);

    std::string b64;
    std::string requete;
    // Direct cameras get the configured text alone, without HTTP headers or credentials, so b64
    // stays empty for them. H.264 has no direct form here.
    const bool direct =
        (camera.Compression == kCompressionMp4 && camera.ProtocoleMp4 == kProtocoleMp4Direct) ||
        (camera.Compression == kCompressionMjpeg && camera.ProtocoleMjpeg == kProtocoleMjpegDirect);
    const std::string& chemin = camera.Compression == kCompressionMp4    ? camera.CgiMp4
                                : camera.Compression == kCompressionH264 ? camera.CgiH264
                                                                         : camera.CgiMjpeg;
    if (direct) {
      requete = Formate("%.100s", chemin.c_str());
    } else {
      b64 = EncodeIdentifiants(objet, identifiants);
      requete = RequeteFluxHttp(chemin.c_str(), camera.Adresse.c_str(), b64.c_str());
    }
    if (!connexion.SendAll(requete, DelaisMoteur.DelaisHttp.Lecture)) throw ErreurEcriture();

    if (!camera.ModePhoto) Attente(objet, DelaisMoteur.DelaisHttp.Requete);
    // A read error is handled here and the pass still goes through its normal end below; the outer
    // handlers take whatever else is thrown.
    try {
      BoucleFlux(objet, camera, connexion, b64, debutConnexion);
    } catch (const ErreurLecture& e) {
      HistoriqueErreur(objet, e.what());
      EtapeDefaut(objet, connexion);
    }
    if (!camera.ModePhoto) Attente(objet, DelaisMoteur.DelaisHttp.Requete);
    connexion.Close();
  } catch (const std::exception& e) {
    HistoriqueErreur(objet, e.what());
    EtapeDefaut(objet, connexion);
  } catch (...) {
    HistoriqueErreur(objet, "Erreur de connexion");
    EtapeDefaut(objet, connexion);
  }
}

// Sends one probe for the index page, always on a new connection. Without authorisation a single
// received byte is success; with it, the reply is gathered until it yields a cookie. Returns 0 on
// success and -1 otherwise, a program stop included.
int ConnexionIndex(TH_RecupVideo& objet, const TCameraHttp& camera, plat::net::TcpClient& connexion,
                   const char* b64, bool avecAutorisation) {
  connexion.Close();
  if (!Connecte(connexion, camera)) return -1;
  const std::string probe =
      RequeteIndexHttp(camera.Adresse.c_str(), avecAutorisation ? b64 : nullptr);
  // Cleared first, because the final test takes a non-empty line as success and a cookie of an
  // earlier pass must not count.
  objet.LigneCookie[0] = 0;
  if (!connexion.SendAll(probe, DelaisMoteur.DelaisHttp.Lecture)) return -1;
  std::uint8_t* b = objet.BufferLecture.get();
  const std::int32_t taille = camera.TailleTravail;
  std::int32_t longueur = 0;
  objet.LongueurLecture = 0;
  auto dernier = Horloge::now();

  while (Active(connexion) && !objet.Terminated()) {
    if (LitFinApplication() || objet.CameraInutile()) return -1;
    if (!connexion.WaitReadable(DelaisMoteur.DelaisHttp.AttenteIndex)) {
      if (MsDepuis(dernier) > DelaisMoteur.DelaisHttp.SilenceIndex) return -1;
      continue;
    }
    const std::int32_t place = taille - longueur;
    const std::int64_t n = place > 0
                               ? connexion.Receive(b + longueur, static_cast<std::size_t>(place),
                                                   DelaisMoteur.DelaisHttp.Lecture)
                               : 0;
    if (n < 0) return -1;
    if (n == 0) {
      // A full buffer without the cookie will not get one.
      if (place <= 0 || MsDepuis(dernier) > DelaisMoteur.DelaisHttp.SilenceIndex) break;
      continue;
    }
    dernier = Horloge::now();
    if (!avecAutorisation) return 0;
    longueur += static_cast<std::int32_t>(n);
    objet.LongueurLecture = longueur;
    // The reply as a text: cut at the buffer's last byte when it is full.
    const std::int32_t texte = longueur < taille ? longueur : taille - 1;
    // The zero must fall inside the buffer: with room for 1000 and 1000 received it replaces
    // b[999]; with 400 received it goes to b[400], where the next read overwrites it.
    b[texte] = 0;
    const std::string cookie =
        ExtraitLigneCookie(reinterpret_cast<const char*>(b), static_cast<std::size_t>(texte));
    if (!cookie.empty()) {
      std::snprintf(objet.LigneCookie, sizeof objet.LigneCookie, "%.80s", cookie.c_str());
      break;
    }
  }
  return objet.LigneCookie[0] == 0 ? -1 : 0;
}

// Returns 0 when the connection is no longer usable or the thread must end, -1 when the program
// stops, the camera is not wanted or no complete picture came in time, and -2 when connecting,
// sending or reading fails.
int LitImagesCookie(TH_RecupVideo& objet, const TCameraHttp& camera,
                    plat::net::TcpClient& connexion, const char* b64) {
  auto derniereImage = Horloge::now();
  auto dernierOctets = Horloge::now();
  objet.LongueurLecture = 0;
  std::uint8_t* b = objet.BufferLecture.get();
  const std::int32_t taille = camera.TailleTravail;
  unsigned passes = 0;
  for (;;) {
    if (!Active(connexion) || objet.Terminated()) return 0;
    Dort1ms();
    if (LitFinApplication() || objet.CameraInutile()) return -1;
    // derniereImage moves only when an end marker is seen, so received bytes alone do not postpone
    // this limit.
    if (MsDepuis(derniereImage) > DelaisMoteur.DelaisHttp.SansImage) return -1;
    if (++passes % 11 == 0) objet.EnvoieCommandePtz();

    if (!Connecte(connexion, camera)) return -2;
    const std::string requete = RequeteImageCookie(camera.Adresse.c_str(), b64, objet.LigneCookie);
    if (!connexion.SendAll(requete, DelaisMoteur.DelaisHttp.Lecture)) return -2;

    while (Active(connexion) && !objet.Terminated()) {
      Dort1ms();
      if (LitFinApplication() || objet.CameraInutile()) return -1;
      if (!connexion.WaitReadable(DelaisMoteur.DelaisHttp.AttenteIndex)) break;  // a new request
      const std::int64_t n =
          connexion.Receive(b, static_cast<std::size_t>(taille), DelaisMoteur.DelaisHttp.Lecture);
      if (n < 0) return -2;
      if (n == 0) {
        if (MsDepuis(dernierOctets) > DelaisMoteur.DelaisHttp.RelanceImage) break;
        continue;
      }
      objet.Defaut = 0;
      dernierOctets = Horloge::now();
      objet.AjouteDonnees(b, static_cast<std::int32_t>(n));
      // The marker ends the picture and restarts the picture clock; the next turn connects again
      // with the same cookie.
      if (ContientFinImage(b, n)) {
        derniereImage = Horloge::now();
        break;  // the next picture
      }
    }
  }
}

void SessionPhotoCookie(TH_RecupVideo& objet, const std::string& identifiants) {
  const auto debutPasse = Horloge::now();
  TCameraHttp camera;
  if (!LitCameraHttp(objet, camera)) return;
  plat::net::TcpClient connexion;
  // ConnexionIndex gives one byte of the buffer to its closing zero, so at least two are needed.
  if (camera.TailleTravail <= 1) {
    EtapeDefaut(objet, connexion);
    return;
  }
  try {
    if (!Connecte(connexion, camera)) {
      EtapeDefaut(objet, connexion);
      return;
    }
    const std::string b64 = EncodeIdentifiants(objet, identifiants);
    // The probe without credentials comes first; the second one, with them, fills LigneCookie for
    // LitImagesCookie. A failure of the first skips the second.
    if (ConnexionIndex(objet, camera, connexion, b64.c_str(), false) == -1 ||
        ConnexionIndex(objet, camera, connexion, b64.c_str(), true) == -1) {
      EtapeDefaut(objet, connexion);
      return;
    }
    const int r = LitImagesCookie(objet, camera, connexion, b64.c_str());
    if (r == -2) {
      // A connection or a read that failed: as a refused connection.
      EtapeDefaut(objet, connexion);
      return;
    }
    // -1 covers both a stop and a lack of pictures. The picture clock starts after debutPasse, so
    // a lack of pictures always meets this test, while a stop early in the pass just closes.
    if (r == -1 && MsDepuis(debutPasse) > DelaisMoteur.DelaisHttp.SansImage) {
      EtapeDefaut(objet, connexion);
      return;
    }
    connexion.Close();
  } catch (...) {
    // Unlike EtapeDefaut, this neither changes Defaut nor waits before returning.
    objet.VideImageFraiche();
    connexion.Close();
  }
}

// Fills the four table entries through which these sessions and the push socket's opening and
// stopping are reached.
void InstalleAcquisitionHttp() {
  ProtocolesAcquisition.SessionHttp = &SessionHttp;
  ProtocolesAcquisition.SessionPhotoCookie = &SessionPhotoCookie;
  ProtocolesAcquisition.OuvreUdpCgi = &OuvreUdpCgi;
  ProtocolesAcquisition.ArreteFluxCgi = &ArreteFluxCgi;
}
