// The data operations the stand-in service answers. Each one is a handler
// in the registry; the item store holds what the operations read and write.
#include "tools/dataservice/service.h"

namespace qn::standin {

namespace {

// "ping": answers with the bytes it was sent (none, from the system's
// client), so a round trip can be checked byte for byte.
DataReply Ping(const DataRequest& request, ItemStore&) {
    DataReply reply;
    reply.data = request.data;
    return reply;
}

}  // namespace

void RegisterStandardOperations(OperationRegistry& registry) {
    registry.Add("ping", &Ping);
}

}  // namespace qn::standin
