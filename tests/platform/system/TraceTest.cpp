/*
 * Runs trace_probe, found in this test binary's folder, with the trace variable set in various
 * ways, and compares the probe's standard error and output. Only the value 1 makes the probe write
 * one prefixed line per dropped error to standard error. Unset, empty, 0 and yes all leave both
 * streams empty.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <optional>
#include <string>

namespace {

std::string ProbeProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trace_probe").string();
}

struct Output {
  std::string out;
  std::string err;
};

// The probe's output when its FENNICK_TRACE is `value` (unset when none).
Output RunProbe(const std::optional<QString>& value) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The variable is removed first so a value inherited from the test's own environment cannot
  // reach the probe when none is given.
  environment.remove("FENNICK_TRACE");
  if (value) environment.insert("FENNICK_TRACE", *value);
  QProcess probe;
  probe.setProcessEnvironment(environment);
  probe.start(QString::fromStdString(ProbeProgram()), {});
  // Each run waits up to thirty seconds, and the probe must end normally with code 0 before its
  // output is compared.
  EXPECT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 0);
  return {probe.readAllStandardOutput().toStdString(), probe.readAllStandardError().toStdString()};
}

TEST(TraceTest, WritesOneLinePerDroppedErrorWhenAsked) {
  const Output output = RunProbe(QStringLiteral("1"));
  EXPECT_EQ(output.err,
            "fennick: probe: given text\n"
            "fennick: probe catch: thrown text\n"
            "fennick: probe other: unknown error\n");
  EXPECT_EQ(output.out, "");
}

TEST(TraceTest, WritesNothingUnlessTheVariableIsOne) {
  for (const std::optional<QString>& value :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("0"),
        std::optional<QString>("yes")}) {
    const Output output = RunProbe(value);
    EXPECT_EQ(output.err, "") << "FENNICK_TRACE=" << value.value_or("(unset)").toStdString();
    EXPECT_EQ(output.out, "");
  }
}

}  // namespace
