// The host's records and context: record bytes, the channel registry, the current context and the
// message functors.
#include <cstring>
#include <stdexcept>

#include "host/tests/test_channels.h"
#include "host/type_guids.h"

namespace {

// Names are truncated, and the filler writes only its fields and clears stale bytes after the
// name. (The records' constructors give the host's layout, which nothing here reads.)
TEST(ChannelRecords, NamesAreTruncatedAndFillersWriteOnlyTheirFields) {
  ChildCreation link;
  link.SetLinkName(std::string(150, 'L').c_str());
  EXPECT_TRUE(link.LinkName[100] == 'L' && link.LinkName[101] == '\0');
  ChannelType record, expected;
  for (ChannelType* r : {&record, &expected}) std::memset(static_cast<void*>(r), 0xAB, sizeof(*r));
  ape_plugin::FillTypeRecord(&record, std::string(90, 'n').c_str(), kObjectDataGuid, GUID{}, 0);
  EXPECT_TRUE(record.TypeName[78] == 'n' && record.TypeName[79] == '\0');
  ape_plugin::FillTypeRecord(&record, "3D ObjectData", kObjectDataGuid, kDeviceChannelGuid, 7);
  std::memset(expected.TypeName, 0, sizeof(expected.TypeName));
  std::strcpy(expected.TypeName, "3D ObjectData");
  expected.TypeGuid = kObjectDataGuid;
  expected.BaseTypeGuid = kDeviceChannelGuid;
  expected.TypeWord = 7;
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
}

using HostContextRegistry = HostContextTest;

// A destroyed current context gives the process-wide default back. (Channels destroyed while
// registered, and channels outliving their context, are the fuzz harness's: its host destroys
// channels and replaces the context while every channel lives.)
TEST_F(HostContextRegistry, GetChannelByTypeCountsOptionsAndTheDefaultContextComesBack) {
  TypedChannel a0(kTypeA), a1(kTypeA), b0(kTypeB), derived(kTypeC, kTypeA);  // C, based on A
  EXPECT_EQ(context_.GetChannelByType(kTypeA, 1), &a1);
  EXPECT_TRUE(!context_.GetChannelByType(kTypeA, 2) && !context_.GetChannelByType(kTypeA, -1));
  EXPECT_EQ(context_.GetChannelByType(kTypeB, 0), &b0);
  EXPECT_EQ(context_.GetChannelByType(kTypeC, 0), &derived);
  Qen_HostContext::SetCurrent(nullptr);
  Qen_HostContext* fallback = Qen_HostContext::Current();  // the process-wide default
  {
    Qen_HostContext temporary;
    Qen_HostContext::SetCurrent(&temporary);
  }
  EXPECT_EQ(Qen_HostContext::Current(), fallback);
}

TEST_F(HostContextRegistry, MessagesGoToTheirOwnSinkElseToStderr) {
  std::vector<std::string> overload, debug;
  context_.OverloadMessages.SetSink([&](const char* text) { overload.push_back(text); });
  context_.DebugMessages.SetSink([&](const char* text) { debug.push_back(text); });
  context_.OverloadMessages("APE: Too many logic updates per frame");
  context_.DebugMessages(nullptr);
  EXPECT_EQ(overload, std::vector<std::string>{"APE: Too many logic updates per frame"});
  EXPECT_EQ(debug, std::vector<std::string>{""});
  // A sink that throws must not throw back into the channel reporting.
  ShowDebugMessage throwing;
  throwing.SetSink([](const char*) { throw std::runtime_error("sink failed"); });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(throwing("APE: two"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "APE: two\n");
}

}  // namespace
