// Writes the game's sound clips as WAV files (16-bit mono, 22050 Hz) into
// the folder given on the command line, one file per clip name. The clips
// are synthesised, so the repository holds no binary assets; the same build
// always writes the same bytes.
//
//   tb_make_sounds OUT_DIR

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

// A fixed-seed generator for the noise, so the output never changes.
struct Noise {
    std::uint32_t state = 0x2545f491u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
    }
};

std::vector<std::int16_t> Render(double seconds, const std::function<double(double t, Noise&)>& wave) {
    Noise noise;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Short ramps at both ends keep the clip from clicking.
        const double edge = std::min({1.0, t / 0.004, (seconds - t) / 0.01});
        const double v = std::clamp(wave(t, noise) * edge, -1.0, 1.0);
        samples[i] = static_cast<std::int16_t>(std::lround(v * 30000.0));
    }
    return samples;
}

void Put32(std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tb_make_sounds OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Clip {
        const char* name;
        double seconds;
        std::function<double(double, Noise&)> wave;
    };
    const std::vector<Clip> clips = {
        // A shot: a bark of noise over a falling tone.
        {"tank_shoot", 0.25,
         [](double t, Noise& n) {
             const double f = 420.0 * std::exp(-t * 9.0) + 90.0;
             return (0.5 * std::sin(2 * kPi * f * t) + 0.5 * n.Next()) * std::exp(-t * 16.0);
         }},
        // A shell hitting: a short low thud.
        {"bullet_bomb", 0.3,
         [](double t, Noise& n) {
             return (0.7 * std::sin(2 * kPi * 70.0 * t) + 0.3 * n.Next()) * std::exp(-t * 14.0);
         }},
        // A shell striking a tank: a metallic clang, two inharmonic rings.
        {"tank_hit", 0.4,
         [](double t, Noise& n) {
             const double ring = 0.45 * std::sin(2 * kPi * 610.0 * t) + 0.3 * std::sin(2 * kPi * 1487.0 * t);
             return (ring + 0.35 * n.Next() * std::exp(-t * 40.0)) * std::exp(-t * 9.0);
         }},
        // A tank blowing up: a long rumble of noise.
        {"tank_death", 1.2,
         [](double t, Noise& n) {
             static double low = 0.0;
             low += (n.Next() - low) * 0.08;  // low-passed noise
             return (1.6 * low + 0.25 * std::sin(2 * kPi * 45.0 * t)) * std::exp(-t * 3.0);
         }},
        // Back in the game: a rising chime of two notes.
        {"tank_relive", 0.6,
         [](double t, Noise&) {
             const double f = t < 0.2 ? 523.25 : 783.99;
             const double since = t < 0.2 ? t : t - 0.2;
             return 0.45 * std::sin(2 * kPi * f * t) * std::exp(-since * 5.0);
         }},
    };
    for (const Clip& c : clips) {
        const std::string path = dir + "/" + c.name + ".wav";
        if (!WriteWav(path, Render(c.seconds, c.wave))) {
            std::fprintf(stderr, "tb_make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
