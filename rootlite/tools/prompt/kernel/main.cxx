// rootlite-kernel: the Jupyter kernel of rootlite (xeus), as Jupyter starts it from the
// kernelspec: rootlite-kernel -f CONNECTION_FILE. See Kernel.h for what a cell does.
#include <pthread.h>
#include <signal.h>

#include <xeus/xkernel.hpp>
#include <xeus/xkernel_configuration.hpp>
#include <xeus/xserver_zmq.hpp>
#include <zmq.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Kernel.h"
#include "OutputCapture.h"
#include "ROptionParser.h"

int main(int argc, char** argv) {
  rootlite::ROptionParser p("rootlite-kernel", "-f CONNECTION_FILE",
                            "The Jupyter kernel of rootlite: C++ cells on clang's interpreter with ROOT's habits,\n"
                            "canvases drawn inline with JSROOT. Jupyter starts it from the kernelspec \"rootlite\"\n"
                            "(rootlite --notebook).");
  std::string connection;
  p.String('f', "connection-file", "FILE", &connection, "the connection file Jupyter wrote");
  std::vector<std::string> args;
  if (int status = p.Parse(argc, argv, args, std::cout, std::cerr); status >= 0) return status;
  if (connection.empty() || !args.empty()) return p.UsageError(std::cerr, "give the connection file with -f");

  // SIGINT (the notebook's interrupt) is for the session's thread alone: blocked here,
  // before any thread starts, and so in every thread but that one.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);

  xeus::xconfiguration config;
  try {
    config = xeus::load_configuration(connection);
  } catch (const std::exception& e) {
    std::cerr << "rootlite-kernel: cannot read the connection file " << connection << ": " << e.what() << "\n";
    return 1;
  }
  rootlite::OutputCapture output;
  std::string error;
  if (!output.Start(&error)) {
    std::cerr << "rootlite-kernel: " << error << "\n";
    return 1;
  }
  auto interpreter = std::make_unique<rootlite::Kernel>(output);
  rootlite::Kernel* session = interpreter.get();
  if (!session->Ready()) return 1;  // Prompt::Create said why (in the kernel's log)
  auto context = xeus::make_context<zmq::context_t>();
  xeus::xkernel kernel(config, xeus::get_user_name(), std::move(context), std::move(interpreter),
                       xeus::make_xserver_zmq, xeus::make_in_memory_history_manager(), nullptr,
                       xeus::make_null_debugger, nl::json::object(), nl::json::error_handler_t::replace);
  kernel.start();
  // shut down: ROOT's files are closed (written) as when the prompt ends
  session->Exit(0);
}
