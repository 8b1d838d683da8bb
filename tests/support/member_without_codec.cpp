// Compiled, never linked, by the reflection check in CMakeLists.txt: a member declared as a field
// whose type content cannot read must stop the build with the reflection's own message.
#include "engine/core/reflection.h"

namespace wf {

struct NoCodec {
  int x = 0;
};

class Uncodable : public Component {
 public:
  WF_COMPONENT(Uncodable);
#ifdef WF_WITH_CODEC
  WF_FIELD(int, value) = 0;
#else
  WF_FIELD(NoCodec, value);
#endif
};

inline const ClassInfo& registerUncodable() {
  return ClassRegistry::global().add<Uncodable>();
}

}  // namespace wf
