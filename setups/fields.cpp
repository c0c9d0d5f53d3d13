#include "setups/fields.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "protocol/channel_setup_layout.h"
#include "protocol/pcm_codes.h"
#include "protocol/setup_names.h"

namespace setups {
namespace {

using protocol::SetupFamily;

constexpr uint8_t kPsk = 1, kPcmFm = 2, kMhcpm = 4, kBitSync = 8;
constexpr uint8_t kAllFamilies = kPsk | kPcmFm | kMhcpm | kBitSync;

uint8_t FamilyBit(SetupFamily family) {
    switch (family) {
        case SetupFamily::Psk:
            return kPsk;
        case SetupFamily::PcmFm:
            return kPcmFm;
        case SetupFamily::Mhcpm:
            return kMhcpm;
        case SetupFamily::BitSync:
            return kBitSync;
        case SetupFamily::None:
            break;
    }
    return 0;
}

using NameFn = const char* (*)(int64_t);

template <size_t N>
const char* FromTable(const char* const (&table)[N], int64_t code) {
    return code >= 0 && code < int64_t(N) ? table[code] : "";
}

const char* ModeNameOf(int64_t code) {
    return code >= 0 && code <= protocol::kModeCount ? protocol::ModeName(int(code)) : "";
}
const char* PcmCodeName(int64_t code) {
    return protocol::IsPcmCode(uint32_t(code))
               ? protocol::kPcmCodes[protocol::PcmCodeRow(uint32_t(code))].name
               : "";
}
const char* PskSubmode(int64_t code) {
    return code >= 0 ? protocol::PskSubmodeName(uint32_t(code)) : "";
}
const char* PcmFmSubmode(int64_t code) {
    return code >= 0 ? protocol::PcmFmSubmodeName(uint32_t(code)) : "";
}
const char* InputSelect(int64_t code) {
    return FromTable(protocol::kInputSelects, code);
}
const char* DeEmphasis(int64_t code) {
    return FromTable(protocol::kDeEmphases, code);
}
const char* ClockPhase(int64_t code) {
    return FromTable(protocol::kClockPhases, code);
}
const char* CombinerType(int64_t code) {
    return FromTable(protocol::kCombinerTypes, code);
}
const char* BasebandInput(int64_t code) {
    return FromTable(protocol::kBasebandInputs, code);
}
// The time code's names, "" where the page shows "?".
const char* NamedOrEmpty(const char* name) {
    return name[0] == '?' ? "" : name;
}
const char* TimeCodeFormat(int64_t code) {
    return NamedOrEmpty(protocol::TimeCodeFormatName(uint8_t(code)));
}
const char* TimeCodeModulation(int64_t code) {
    return NamedOrEmpty(protocol::TimeCodeModulationName(uint8_t(code)));
}
const char* TimeCodeCarrier(int64_t code) {
    return NamedOrEmpty(protocol::TimeCodeCarrierName(uint8_t(code)));
}

// The record of an instance: an element of an array member, or the member itself.
template <auto Records, typename S>
auto& RecordOf(S& s, int instance) {
    auto& records = s.*Records;
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(records)>>) {
        return records[instance];
    } else {
        return records;
    }
}

template <typename T>
void Store(T& target, int64_t value) {
    target = static_cast<T>(value);
}

template <typename T>
constexpr int64_t TypeLow() {
    return int64_t(std::numeric_limits<T>::min());
}
template <typename T>
constexpr int64_t TypeHigh() {
    return std::numeric_limits<T>::max() > uint64_t(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : int64_t(std::numeric_limits<T>::max());
}

template <typename T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

struct Spec {
    const char* key;
    Unit unit;
    int64_t low;
    int64_t high;
    NameFn name = nullptr;
    Check check = Check::None;
    uint8_t families = kAllFamilies;
};

// A member of the section's record.
template <auto Records, auto Member>
Field F(const Spec& spec) {
    using T = Bare<decltype(RecordOf<Records>(std::declval<Snapshot&>(), 0).*Member)>;
    return {spec.key,
            spec.unit,
            spec.low,
            spec.high,
            TypeLow<T>(),
            TypeHigh<T>(),
            spec.name,
            spec.check,
            spec.families,
            [](const Snapshot& s, int i) { return int64_t(RecordOf<Records>(s, i).*Member); },
            [](Snapshot& s, int i, int64_t v) { Store(RecordOf<Records>(s, i).*Member, v); }};
}

// A member of the snapshot itself.
template <auto Member>
Field D(const Spec& spec) {
    using T = Bare<decltype(std::declval<Snapshot&>().*Member)>;
    return {spec.key,
            spec.unit,
            spec.low,
            spec.high,
            TypeLow<T>(),
            TypeHigh<T>(),
            spec.name,
            spec.check,
            spec.families,
            [](const Snapshot& s, int) { return int64_t(s.*Member); },
            [](Snapshot& s, int, int64_t v) { Store(s.*Member, v); }};
}

// One element of an array member of the section's record.
template <auto Records, auto Member, int Index>
Field E(const Spec& spec) {
    using T = Bare<decltype((RecordOf<Records>(std::declval<Snapshot&>(), 0).*Member)[Index])>;
    return {
        spec.key,
        spec.unit,
        spec.low,
        spec.high,
        TypeLow<T>(),
        TypeHigh<T>(),
        spec.name,
        spec.check,
        spec.families,
        [](const Snapshot& s, int i) { return int64_t((RecordOf<Records>(s, i).*Member)[Index]); },
        [](Snapshot& s, int i, int64_t v) { Store((RecordOf<Records>(s, i).*Member)[Index], v); }};
}

constexpr int64_t kU32 = 0xFFFF'FFFF;
constexpr Unit kCount = Unit::Count, kHz = Unit::Hertz, kBps = Unit::BitsPerSecond,
               kFlag = Unit::Flag, kCode = Unit::Code;

std::vector<Field> ModeFields() {
    return {D<&Snapshot::mode>({"mode", kCode, 1, protocol::kModeCount, ModeNameOf})};
}

std::vector<Field> ChannelFields() {
    using C = protocol::ChannelSetup;
    constexpr auto R = &Snapshot::channel;
    std::vector<Field> fields = {
        F<R, &C::inputSelect>({"inputSelect", kCode, 0, 2, InputSelect}),
        F<R, &C::tuningFrequency>({"tuningFrequencyHz", kHz, 0, (int64_t(1) << 40) - 1}),
        F<R, &C::bandIndex>({"bandIndex", kCount, 0, 9}),
        F<R, &C::ifBandwidthIndex>({"ifBandwidthIndex", kCount, 0, 31}),
        F<R, &C::assistedAcquisition>({"assistedAcquisition", kFlag, 0, 1}),
        F<R, &C::videoFilterIndex>({"videoFilterIndex", kCount, 0, 15}),
        F<R, &C::deEmphasis>({"deEmphasis", kCode, 0, 3, DeEmphasis}),
        F<R, &C::ssfmInvert>({"ssfmInvert", kFlag, 0, 1}),
        F<R, &C::agcTimeConstantIndex>({"agcTimeConstantIndex", kCount, 0, 7}),
        F<R, &C::agcFreeze>({"agcFreeze", kFlag, 0, 1}),
        F<R, &C::agcZero>({"agcZero", kFlag, 0, 1}),
        F<R, &C::firstAgcMode>({"normalAgc", kFlag, 0, 1}),
        F<R, &C::secondAgcMode>({"mode1Agc", kFlag, 0, 1}),
        F<R, &C::amFilterIndex>({"amFilterIndex", kCount, 0, 31}),
        F<R, &C::amInvert>({"amInvert", kFlag, 0, 1}),
        F<R, &C::levelSettingEnable>({"levelSettingEnabled", kFlag, 0, 1}),
        F<R, &C::levelSetting>({"levelSetting", kCount, 0, 99}),
        F<R, &C::bitRate>({"bitRateBps", kBps, 0, 60'000'000}),
        F<R, &C::pcmCode>({"pcmCode", kCode, 0, 0x7F, PcmCodeName, Check::PcmCode}),
        F<R, &C::inputInverted>({"inputInverted", kFlag, 0, 1}),
        F<R, &C::codeRateSelector>({"codeRateSelector", kCount, 0, 255}),
        F<R, &C::loopBandwidth>({"loopBandwidthHundredths", kCount, 0, 255}),
        F<R, &C::qBitRate>({"qBitRateBps", kBps, 0, 60'000'000}),
        F<R, &C::qPcmCode>({"qPcmCode", kCode, 0, 0x7F, PcmCodeName, Check::PcmCode}),
        F<R, &C::qInputInverted>({"qInputInverted", kFlag, 0, 1}),
        F<R, &C::qCodeRateSelector>({"qCodeRateSelector", kCount, 0, 255}),
        F<R, &C::qLoopBandwidth>({"qLoopBandwidthHundredths", kCount, 0, 255}),
        F<R, &C::pskSubmode>({"pskSubmode", kCode, 0, 8, PskSubmode}),
        F<R, &C::pcmFmSubmode>({"pcmFmSubmode", kCode, 0, 1, PcmFmSubmode}),
        F<R, &C::ifFrequency>({"ifFrequencyHz", kHz, 0, 100'000'000}),
        F<R, &C::carrierLoopBandwidth>({"carrierLoopBandwidth", kCount, 0, 5000}),
        F<R, &C::acquisitionRange>({"acquisitionRangeHz", kHz, 0, 2'000'000}),
        F<R, &C::submodeOption>({"submodeOption", kFlag, 0, 1}),
        F<R, &C::matchedFilter>({"srrcMatchedFilter", kFlag, 0, 1}),
        F<R, &C::srrcBeta>({"srrcBetaPercent", kCount, 0, 100}),
        F<R, &C::pskSettingByte>({"pskSetting", kCount, 0, 157}),
        F<R, &C::maxModIndex>({"maxModIndexX100Minus1", kCount, 0, 255}),
        F<R, &C::minModIndex>({"minModIndexX100Minus1", kCount, 0, 255}),
        F<R, &C::startModIndex>({"startModIndexX100Minus1", kCount, 0, 255}),
        F<R, &C::modIndexTracking>({"modIndexTracking", kFlag, 0, 1}),
        F<R, &C::modulationWord>({"modulationWord", kCount, 0, 0x7FFF}),
        F<R, &C::basebandInput>({"basebandInput", kCode, 0, 3, BasebandInput}),
        F<R, &C::singleEndedTermination>({"singleEndedTermination", kCount, 0, 3}),
        F<R, &C::differentialTermination>({"differentialTermination", kFlag, 0, 1}),
    };
    // Each family's read-back says which fields it carries.
    Snapshot probe;
    for (Field& field : fields) {
        field.families = 0;
    }
    for (SetupFamily family :
         {SetupFamily::Psk, SetupFamily::PcmFm, SetupFamily::Mhcpm, SetupFamily::BitSync}) {
        probe.channel[0] = protocol::ReadBackMask(family);
        for (Field& field : fields) {
            if (field.get(probe, 0) != 0) {
                field.families |= FamilyBit(family);
            }
        }
    }
    return fields;
}

std::vector<Field> OutputFields() {
    using O = protocol::OutputSetup;
    constexpr auto R = &Snapshot::output;
    constexpr uint8_t kNotBitSync = kPsk | kPcmFm | kMhcpm;
    return {
        F<R, &O::outputSetupFlag>(
            {"outputSetupFlag", kFlag, 0, 1, nullptr, Check::None, kNotBitSync}),
        E<R, &O::parameter, 0>(
            {"parameter1", kCount, -128, 127, nullptr, Check::None, kNotBitSync}),
        E<R, &O::parameter, 1>(
            {"parameter2", kCount, -128, 127, nullptr, Check::None, kNotBitSync}),
        E<R, &O::parameter, 2>(
            {"parameter3", kCount, -128, 127, nullptr, Check::None, kNotBitSync}),
        E<R, &O::parameter, 3>(
            {"parameter4", kCount, -128, 127, nullptr, Check::None, kNotBitSync}),
        E<R, &O::parameter, 4>(
            {"parameter5", kCount, -128, 127, nullptr, Check::None, kNotBitSync}),
        F<R, &O::word1>({"word1", kCount, 0, 0x3FFF}),
        F<R, &O::word2>({"word2", kCount, 0, 0x3FFF, nullptr, Check::None, kPsk}),
    };
}

std::vector<Field> OutputDataFields() {
    using D = protocol::OutputDataSetup;
    constexpr auto R = &Snapshot::outputData;
    const Check none = Check::None;
    return {
        F<R, &D::firstFlag>({"firstFlag", kFlag, 0, 1, nullptr, none, kPsk | kMhcpm | kBitSync}),
        F<R, &D::flag2>({"flag2", kFlag, 0, 1, nullptr, none, kPsk}),
        F<R, &D::flag3>({"flag3", kFlag, 0, 1, nullptr, none, kPsk}),
        F<R, &D::flag4>({"flag4", kFlag, 0, 1, nullptr, none, kPsk}),
        F<R, &D::selector>({"selector", kCount, 0, 6}),
        F<R, &D::pcmCode>({"pcmCode", kCode, 0, 0x7F, PcmCodeName, Check::PcmCode}),
        F<R, &D::inverted>({"inverted", kFlag, 0, 1}),
        F<R, &D::clockPhase>({"clockPhase", kCode, 0, 3, ClockPhase}),
        F<R, &D::qPcmCode>({"qPcmCode", kCode, 0, 0x7F, PcmCodeName, Check::PcmCode, kPsk}),
        F<R, &D::qInverted>({"qInverted", kFlag, 0, 1, nullptr, none, kPsk}),
        F<R, &D::qClockPhase>({"qClockPhase", kCode, 0, 3, ClockPhase, none, kPsk}),
        F<R, &D::fieldA>({"fieldA", kCount, 0, 9}),
        F<R, &D::fieldB>({"fieldB", kCount, 0, 3, nullptr, none, kPsk}),
        E<R, &D::qFlag, 0>({"qFlag1", kFlag, 0, 1, nullptr, none, kPsk}),
        E<R, &D::qFlag, 1>({"qFlag2", kFlag, 0, 1, nullptr, none, kPsk}),
        E<R, &D::qFlag, 2>({"qFlag3", kFlag, 0, 1, nullptr, none, kPsk}),
        E<R, &D::qFlag, 3>({"qFlag4", kFlag, 0, 1, nullptr, none, kPsk}),
        F<R, &D::enhancedAcquisition>(
            {"enhancedAcquisition", kFlag, 0, 1, nullptr, none, kBitSync}),
        E<R, &D::outputFlag, 0>({"outputFlag1", kFlag, 0, 1}),
        E<R, &D::outputFlag, 1>({"outputFlag2", kFlag, 0, 1}),
        E<R, &D::outputFlag, 2>({"outputFlag3", kFlag, 0, 1}),
        E<R, &D::outputFlag, 3>({"outputFlag4", kFlag, 0, 1}),
    };
}

std::vector<Field> CombinerFields() {
    using C = protocol::CombinerSetup;
    constexpr auto R = &Snapshot::combinerSetup;
    return {
        D<&Snapshot::combinerSignalBandwidth>({"signalBandwidthHz", kHz, 0, 99'999'999}),
        F<R, &C::snrFilterBandwidth>({"snrFilterBandwidthHz", kHz, 10, 100'000}),
        F<R, &C::phaseFilterBandwidth>({"phaseFilterBandwidthHz", kHz, 10, 100'000}),
        F<R, &C::type>({"type", kCode, 0, 5, CombinerType}),
        F<R, &C::realCombining>({"realCombining", kFlag, 0, 1}),
        F<R, &C::upsample>({"upsample", kFlag, 0, 1}),
    };
}

std::vector<Field> TesterFields() {
    using B = protocol::BertStream;
    constexpr auto R = &Snapshot::testers;
    return {
        F<R, &B::enabled>({"enabled", kFlag, 0, 1}),
        F<R, &B::invertClock>({"invertClock", kFlag, 0, 1}),
        F<R, &B::pattern>({"pattern", kCount, 0, 17}),
    };
}

std::vector<Field> TimeCodeFields() {
    using T = protocol::TimeCodeSetup;
    constexpr auto R = &Snapshot::timeCode;
    return {
        F<R, &T::externalIrig>({"externalIrig", kFlag, 0, 1}),
        F<R, &T::flagA>({"flagA", kFlag, 0, 1}),
        F<R, &T::external1Pps>({"external1Pps", kFlag, 0, 1}),
        F<R, &T::flagB>({"flagB", kFlag, 0, 1}),
        F<R, &T::selectorC>({"selectorC", kCount, 0, 2}),
        F<R, &T::flagD>({"flagD", kFlag, 0, 1}),
        F<R, &T::termination>({"termination", kFlag, 0, 1}),
        F<R, &T::modulation>({"modulation", kCode, 0, 2, TimeCodeModulation}),
        F<R, &T::selectorE>({"selectorE", kCount, 0, 2}),
        F<R, &T::format>({"format", kCode, 0, 3, TimeCodeFormat}),
        F<R, &T::flagF>({"flagF", kFlag, 0, 1}),
        F<R, &T::flagG>({"flagG", kFlag, 0, 1}),
        F<R, &T::carrier>({"carrier", kCode, 0, 5, TimeCodeCarrier}),
    };
}

std::vector<Field> DauFields() {
    using D = protocol::DauChannel;
    constexpr auto R = &Snapshot::dauChannels;
    return {
        F<R, &D::signalBandwidth>({"signalBandwidthHz", kHz, 10'000, 50'000}),
        F<R, &D::samplesPerDatagram>({"samplesPerDatagram", kCount, 10, 696, nullptr, Check::Even}),
        F<R, &D::basebandInput>({"basebandInput", kCount, 0, 2}),
        F<R, &D::singleEndedInput>({"singleEndedInput", kCount, 0, 2}),
        F<R, &D::impedance>({"impedance", kCount, 0, 2}),
        F<R, &D::dacGain>({"dacGain", kCount, 0, 0x3FFF}),
        F<R, &D::dacBaseline>({"dacBaseline", kCount, 0, 0x3FFF}),
    };
}

std::vector<Field> TapeFields() {
    using T = protocol::TapeChannel;
    constexpr auto R = &Snapshot::tapeConverters;
    return {
        F<R, &T::inputSelect>({"inputSelect", kCount, 0, 3}),
        F<R, &T::bandwidthPercent>({"bandwidthPercent", kCount, 0, 100}),
        F<R, &T::inputFrequency>({"inputFrequencyHz", kHz, 0, kU32}),
        F<R, &T::outputFrequency>({"outputFrequencyHz", kHz, 0, kU32}),
        F<R, &T::basebandOutputCode>({"basebandOutputCode", kCount, 0, 15}),
        F<R, &T::basebandDacValue>({"basebandDacValue", kCount, 0, 0x7FFF}),
    };
}

std::vector<Field> TapeIfFields() {
    using T = protocol::TapeIfOutput;
    constexpr auto R = &Snapshot::tapeIfOutput;
    return {
        F<R, &T::selector>({"selector", kCount, 0, 2}),
        F<R, &T::value>({"dacValue", kCount, 0, 0x1FFFF}),
    };
}

std::vector<Field> SavedFields() {
    using S = SavedSetupsFlags;
    constexpr auto R = &Snapshot::savedSetups;
    return {
        F<R, &S::useAtBoot>({"useAtBoot", kFlag, 0, 1}),
        E<R, &S::path, 0>({"channel1", kFlag, 0, 1}),
        E<R, &S::path, 1>({"channel2", kFlag, 0, 1}),
        E<R, &S::path, 2>({"combinerPath", kFlag, 0, 1}),
    };
}

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// Hertz in the largest unit that keeps it at least 1, trailing zeros dropped.
std::string FrequencyText(int64_t hertz) {
    static const struct {
        int64_t scale;
        const char* unit;
    } kUnits[] = {{1'000'000, " MHz"}, {1'000, " kHz"}, {1, " Hz"}};
    for (const auto& u : kUnits) {
        if (std::llabs(hertz) >= u.scale || u.scale == 1) {
            std::string text = Grouped(hertz / u.scale);
            const int64_t rest = std::llabs(hertz % u.scale);
            if (rest != 0) {
                char fraction[24];
                std::snprintf(fraction, sizeof fraction, "%0*lld", u.scale == 1'000'000 ? 6 : 3,
                              static_cast<long long>(rest));
                std::string digits = fraction;
                digits.erase(digits.find_last_not_of('0') + 1);
                text += "." + digits;
            }
            return text + u.unit;
        }
    }
    return {};
}

}  // namespace

const char* GroupKey(ApplyGroup group) {
    static const char* const kKeys[kApplyGroups] = {"mode",     "path1",      "path2",    "path3",
                                                    "combiner", "testers",    "timeCode", "dau",
                                                    "tape",     "savedSetups"};
    return kKeys[int(group)];
}

const char* GroupTitle(ApplyGroup group) {
    static const char* const kTitles[kApplyGroups] = {
        "Operational mode", "Channel 1", "Channel 2",    "Combiner path",   "Combiner",
        "Receive testers",  "Time code", "DAU channels", "Tape converters", "Saved setups"};
    return kTitles[int(group)];
}

bool GroupOfKey(const std::string& key, ApplyGroup* group) {
    for (int g = 0; g < kApplyGroups; ++g) {
        if (key == GroupKey(ApplyGroup(g))) {
            *group = ApplyGroup(g);
            return true;
        }
    }
    return false;
}

ApplyGroup Section::GroupOf(int instance) const {
    return place == Place::Path ? ApplyGroup(int(group) + instance) : group;
}

bool Section::Held(const Snapshot& s, int instance) const {
    switch (group) {
        case ApplyGroup::Path1:
            return s.paths[instance];
        case ApplyGroup::Combiner:
            return s.combiner;
        case ApplyGroup::Dau:
            return s.dau;
        case ApplyGroup::Tape:
            return s.tape;
        default:
            return true;
    }
}

std::string Section::InstanceName(int instance) const {
    static const char* const kStreams[kTesterStreams] = {
        "Channel 1 I", "Channel 1 Q", "Channel 2 I", "Channel 2 Q", "Combiner I", "Combiner Q"};
    switch (group) {
        case ApplyGroup::Path1:
            return GroupTitle(GroupOf(instance));
        case ApplyGroup::Testers:
            return kStreams[instance];
        case ApplyGroup::Dau:
            return "Channel " + std::to_string(instance + 1);
        case ApplyGroup::Tape:
            return count > 1 ? "Converter " + std::to_string(instance + 1) : "";
        default:
            return "";
    }
}

std::string Section::Pointer(int instance) const {
    switch (place) {
        case Place::Path:
            return "/paths/" + std::to_string(instance) + "/" + key;
        case Place::Array:
            return "/" + std::string(key) + "/" + std::to_string(instance);
        case Place::Top:
            break;
    }
    return "/" + std::string(key);
}

const std::vector<Section>& Sections() {
    using G = ApplyGroup;
    static const std::vector<Section> kSections = {
        {"operationalMode", "Operational mode", Place::Top, 1, G::Mode, ModeFields()},
        {"channelSetup", "Channel setup", Place::Path, 3, G::Path1, ChannelFields()},
        {"outputSetup", "Output setup", Place::Path, 3, G::Path1, OutputFields()},
        {"outputDataSetup", "Output data setup", Place::Path, 3, G::Path1, OutputDataFields()},
        {"combiner", "Combiner", Place::Top, 1, G::Combiner, CombinerFields()},
        {"testers", "Receive tester", Place::Array, kTesterStreams, G::Testers, TesterFields()},
        {"timeCode", "Time code", Place::Top, 1, G::TimeCode, TimeCodeFields()},
        {"dauChannels", "DAU channel", Place::Array, kDauChannels, G::Dau, DauFields()},
        {"tapeConverters", "Tape converter", Place::Array, 3, G::Tape, TapeFields()},
        {"tapeIfOutput", "Tape IF output", Place::Top, 1, G::Tape, TapeIfFields()},
        {"savedSetups", "Saved setups", Place::Top, 1, G::Saved, SavedFields()},
    };
    return kSections;
}

bool Carried(const Section& section, const Field& field, uint32_t mode) {
    if (section.place != Place::Path) {
        return true;
    }
    return (field.families & FamilyBit(protocol::ReadBackFamily(int(mode)))) != 0;
}

std::string Grouped(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string ValueText(const Field& field, int64_t value) {
    switch (field.unit) {
        case Unit::Hertz:
            return FrequencyText(value);
        case Unit::BitsPerSecond:
            return Grouped(value) + " bps";
        case Unit::Flag:
            return value != 0 ? "On" : "Off";
        case Unit::Code:
            if (field.name != nullptr && *field.name(value) != '\0') {
                return Trimmed(field.name(value));
            }
            return std::to_string(value);
        case Unit::Count:
            break;
    }
    return Grouped(value);
}

}  // namespace setups
