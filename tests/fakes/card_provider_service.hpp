#pragma once
// A stand-in of the card provider's web SDK, served from loopback under the SDK's interface (the
// constructor, bricks().create("cardPayment", ...) with its callbacks, the submit fields), with a
// small card form of its own instead of the provider's secure fields. Scripted replies of
// GET /js/v2 serve other scripts (one that never becomes ready, one that fails).
#include "fakes/fake_service.hpp"

namespace qlm::fakes {

class CardProviderFake : public FakeService {
 public:
  // HTTPS with the test authority; plain HTTP for a web view that cannot be told to trust it.
  explicit CardProviderFake(Scheme scheme = Scheme::Https);
  // The stand-in script itself.
  static const char* sdk_script();
};

}  // namespace qlm::fakes
