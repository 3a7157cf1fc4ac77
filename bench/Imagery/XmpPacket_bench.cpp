// Reading an XMP packet, in bytes per second: a plain packet, and packets stuffed with many
// packet instructions, whose removal must stay linear in the packet's size.
#include <benchmark/benchmark.h>

#include <string>

#include "U_TeskMetaData.h"

namespace {

std::string Packet(std::size_t instructions)
{
    std::string text;
    for (std::size_t i = 0; i < instructions; ++i)
        text += "<?xpacket?>";
    text += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>3</xmp:Rating>"
            "</rdf:Description></rdf:RDF></x:xmpmeta>";
    return text;
}

void ParseStuffedPacket(benchmark::State& state)
{
    const std::string packet = Packet(static_cast<std::size_t>(state.range(0)));
    TTeskMetaData meta;
    for (auto _ : state) {
        const bool parsed = meta.XmpData.ParseXmpPacket(packet);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(ParseStuffedPacket)->Arg(0)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);

} // namespace
