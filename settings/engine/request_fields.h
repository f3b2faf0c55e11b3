// Values that go into the requests sent to a camera.
//
// The login and the password are typed by the installer and the request paths come from the
// model's driver file: a line end in any of them would end a request line or a header early
// and let the rest be read as headers of the installer's (or the driver's) choosing. Such a
// request is never sent. Where a driver line puts the credentials into a URL ("[u]", "[w]"),
// they are percent-encoded, so that "&", "=", "?", "#", "/" or a blank in a password stay part
// of the value.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>

// Percent-encoding of a URL component: every byte but the unreserved letters, digits and
// "-", ".", "_", "~" becomes "%" and two upper-case hexadecimal digits.
std::string EncodePourcent(std::string_view texte);

// True when the text holds neither CR nor LF.
bool SansFinDeLigne(std::string_view texte);

// One value that goes into a request, with the name under which a refusal reports it.
struct TChampRequete {
  const char* Nom;
  std::string_view Valeur;
};

// Checks the values of the requests of one camera. A refusal writes one trace line that names
// the camera and the field, never the value; further refusals stay quiet until the values are
// accepted again (the connection is retried at every pass). Any thread may call it.
class TControleRequetes {
 public:
  // True when no value holds a line end.
  bool Accepte(const char* nomCamera, std::initializer_list<TChampRequete> champs);

 private:
  std::atomic<bool> refusSignale_{false};
};
