// implemented by the shared services
