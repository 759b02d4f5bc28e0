# Local store and open requests.
