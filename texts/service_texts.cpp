#include "texts/service_texts.h"

namespace texts {

}  // namespace texts
