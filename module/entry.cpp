// Placeholder until the module entry is built.
